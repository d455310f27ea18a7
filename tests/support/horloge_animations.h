#pragma once
// Qt's animations on a clock the test moves: while it lives, every animation of the thread
// advances only when the test says how much time went by, so a check of an animation's middle
// or end holds however busy the machine is.
//
//     HorlogeAnimations horloge;
//     menu->resize(…);                 // starts a 400 ms animation
//     horloge.avancer(200ms);          // half-way
#include <QAnimationDriver>
#include <QApplication>
#include <chrono>

namespace tests {

class HorlogeAnimations : public QAnimationDriver {
public:
    HorlogeAnimations() { install(); }
    ~HorlogeAnimations() override { uninstall(); }

    // Lets the animations started since the last call begin, moves the clock on by `duree` in
    // steps of one frame, and lets what they changed be drawn.
    void avancer(std::chrono::milliseconds duree)
    {
        QApplication::processEvents();
        for (qint64 reste = duree.count(); reste > 0; reste -= pasMs) {
            _depuisDemarrage += std::min<qint64>(pasMs, reste);
            advance();
            QApplication::processEvents();
        }
    }

    qint64 elapsed() const override { return _depuisDemarrage; }

protected:
    void start() override
    {
        _depuisDemarrage = 0;
        QAnimationDriver::start();
    }

private:
    static constexpr qint64 pasMs = 16;
    qint64 _depuisDemarrage = 0;
};

} // namespace tests
