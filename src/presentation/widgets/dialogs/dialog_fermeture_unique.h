#pragma once
// A dialog that closes once: a second close (a validation that lands after a cancel, a click
// that follows Escape) is ignored, so whoever awaits the dialog is answered once. Its coroutines
// read `ferme()` when they wake, and stop there once the dialog is closed.
//
//     class DialogAjoutMarque : public DialogFermetureUnique { … };
//     if (!dialogue || dialogue->ferme())
//         co_return;
#include <QDialog>

class DialogFermetureUnique : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // A dialog whose close does more (or waits for its work) overrides this and calls it.
    void done(int resultat) override;

    bool ferme() const { return _ferme; }

private:
    bool _ferme = false;
};
