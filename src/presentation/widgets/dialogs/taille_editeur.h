#pragma once
// The size of an editor dialog: the size it asks for, cut to the window it opens over (less a
// margin on each side), else to the screen. An editor cut this way scrolls its form between the
// header and the buttons, which stay in view.
//
//     TailleEditeur::ajuster(this, QSize(800, 780));
class QDialog;
class QSize;

class TailleEditeur {
public:
    TailleEditeur() = delete;

    static constexpr int marge = 20;

    static void ajuster(QDialog* dialogue, const QSize& voulue);
};
