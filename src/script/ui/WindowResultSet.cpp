#include "script/ui/WindowResultSet.h"

#include "core/DataLink.h"
#include "core/DataSource.h"
#include "script/KqResultSet.h"

#include <memory>
#include <unordered_map>

namespace KqScript {

namespace {

// Follows one data set through a source of its own; the token expires when
// the data set is freed.
class TLivenessWatch : private TDataLink
{
public:
    explicit TLivenessWatch(TDataSet &DataSet) : m_Source(&DataSet) { SetDataSource(&m_Source); }
    ~TLivenessWatch() override { SetDataSource(nullptr); }

    std::weak_ptr<const void> Token() const { return m_Token; }
    bool Expired() const { return !m_Token; }

private:
    void ActiveChanged() override
    {
        if (!m_Source.DataSet())
            m_Token.reset();
    }

    TDataSource m_Source;
    std::shared_ptr<const void> m_Token = std::make_shared<char>(0);
};

std::unordered_map<const TDataSet *, std::unique_ptr<TLivenessWatch>> &Watches()
{
    static std::unordered_map<const TDataSet *, std::unique_ptr<TLivenessWatch>> watches;
    return watches;
}

} // namespace

TJObjectPtr WindowResultSet(TDataSet &DataSet)
{
    auto &watches = Watches();
    // The watches of freed data sets go first: a new data set may have the
    // address of a freed one.
    std::erase_if(watches, [](const auto &Entry) { return Entry.second->Expired(); });
    std::unique_ptr<TLivenessWatch> &watch = watches[&DataSet];
    if (!watch)
        watch = std::make_unique<TLivenessWatch>(DataSet);
    return MakeJObject<TKqResultSet>(&DataSet, watch->Token());
}

} // namespace KqScript
