#pragma once

#include "script/JObject.h"

#include <memory>

class TKqExConnection;
class TKqExParameters;

namespace KqScript {

// The script class "KqConnection": SQL, transactions and catalog lists of one
// connection of the program. The connection is borrowed and held weakly: once
// it is gone, every call fails with the invalid-access text.
class TKqConnection : public TJObject
{
public:
    explicit TKqConnection(TKqExConnection *pConnection);

    // The connection; raises the invalid-access error when it is gone.
    TKqExConnection &Connection() const;
    // The connection the object was made over (also when gone; never use it
    // then), to tell objects apart.
    TKqExConnection *RawConnection() const { return m_Connection; }

    // Fills Params from a script array of parameter objects ({name, type,
    // isNull, value}); without an array the list stays empty.
    static void ApplyParam(TKqExParameters &Params, const TJValue &Array);

private:
    void RegistMethods();

    TKqExConnection *m_Connection;
    std::weak_ptr<const void> m_Alive;
};

} // namespace KqScript
