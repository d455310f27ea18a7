#pragma once
// Waits whose outcome the caller checks in its own terms afterwards (a widget it returns and the
// test asserts on, an expectation on the state reached): the wait only gives the event loop the
// time to get there, and its time-out alone is no failure.
#include <QTest>
#include <QWidget>
#include <utility>

namespace tests {

template <typename Condition>
void attendreAuPlus(Condition condition, int ms = 5000)
{
    static_cast<void>(QTest::qWaitFor(std::move(condition), ms));
}

// Activation can be refused to an offscreen window; the tests that need the keyboard check the
// focus themselves.
inline void attendreFenetreActive(QWidget* fenetre)
{
    static_cast<void>(QTest::qWaitForWindowActive(fenetre));
}

inline void attendreFenetreExposee(QWidget* fenetre)
{
    static_cast<void>(QTest::qWaitForWindowExposed(fenetre));
}

} // namespace tests
