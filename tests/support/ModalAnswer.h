#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>

#include <functional>

// Answers the next modal dialog of type T: fill() sets it up and presses
// its button.
template<class T> class TModalAnswer
{
public:
    explicit TModalAnswer(std::function<void(T &)> fill) : m_Fill(std::move(fill))
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            auto *pDialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (pDialog && pDialog->isVisible() && !m_bDone) {
                m_bDone = true;
                m_Fill(*pDialog);
            }
        });
        m_Timer.start(5);
    }

private:
    std::function<void(T &)> m_Fill;
    QTimer m_Timer;
    bool m_bDone = false;
};
