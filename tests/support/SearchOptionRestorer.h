#pragma once

#include "shell/KqMdiClientBase.h"
#include "ui/components/SearchOption.h"

// The search options every document window shares live as long as the
// program: a test that searches puts them back, so the next test does not
// search for its pattern.
class TSearchOptionRestorer
{
public:
    TSearchOptionRestorer()
        : m_Saved(TfrmKqMdiClientBase::GetSearchOption())
    {
    }
    ~TSearchOptionRestorer() { TfrmKqMdiClientBase::GetSearchOption() = m_Saved; }
    TSearchOptionRestorer(const TSearchOptionRestorer &) = delete;
    TSearchOptionRestorer &operator=(const TSearchOptionRestorer &) = delete;

private:
    TSearchOption m_Saved;
};
