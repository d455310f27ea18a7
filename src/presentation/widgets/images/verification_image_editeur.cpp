/*
 * Numbers each offered file before its check and hands over only the one still current afterwards.
 */
#include "presentation/widgets/images/verification_image_editeur.h"

#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/images/controle_image_editeur.h"

#include <QPointer>
#include <utility>

VerificationImageEditeur::VerificationImageEditeur(DialogFermetureUnique* editeur,
                                                   std::function<void(const QString&)> prendre)
    : QObject(editeur), _editeur(editeur), _prendre(std::move(prendre))
{
}

QCoro::Task<> VerificationImageEditeur::verifier(QString chemin)
{
    QPointer<VerificationImageEditeur> moi(this);
    const int demande = ++_derniereDemande;
    const std::optional<QString> refus = co_await ControleImageEditeur::refus(chemin);
    // The order matters: moi is tested before any member is read. If file 1 ends its check after
    // file 2 was offered, 1 differs from 2 and it is dropped, refusal message included.
    if (!moi || _editeur->ferme() || demande != _derniereDemande)
        co_return;
    if (refus) {
        HelperScreen::afficherSnackBarErreur(_editeur, *refus);
        co_return;
    }
    _prendre(chemin);
}
