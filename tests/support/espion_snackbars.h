#pragma once
// The texts of the snackbars shown over a window, each once, in order, as the window's
// snackbar host puts them on screen (an error's ": " shows as ":\n").
#include "presentation/widgets/hote_snackbars.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace tests {

class EspionSnackBars : public QObject {
public:
    explicit EspionSnackBars(QWidget* fenetre) : _fenetre(fenetre)
    {
        auto* minuterie = new QTimer(this);
        connect(minuterie, &QTimer::timeout, this, [this] {
            if (!_fenetre)
                return;
            QWidget* snack = HoteSnackBars::pour(_fenetre)->snackBarAffichee();
            if (!snack || snack == _derniere)
                return;
            _derniere = snack;
            auto* texte = snack->findChild<QLabel*>(QStringLiteral("texteSnackBar"));
            textes.append(texte ? texte->text() : QString());
        });
        minuterie->start(5);
    }
    QStringList textes;

private:
    QPointer<QWidget> _fenetre;
    QPointer<QWidget> _derniere;
};

} // namespace tests
