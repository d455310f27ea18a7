#pragma once
// The image files offered to one editor, by its picker or a drop: each is checked off the
// interface's thread (ControleImageEditeur); the file offered last is the one kept, whichever
// check ends first, and a refusal shows in the editor. A child of the editor: a check that ends
// once the editor is closed or gone does nothing.
//
//     _verificationImage = new VerificationImageEditeur(this, [this](const QString& c) { _prendreImage(c); });
//     demarrerDetache(_verificationImage->verifier(chemin));
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

class DialogFermetureUnique;

class VerificationImageEditeur : public QObject {
public:
    VerificationImageEditeur(DialogFermetureUnique* editeur, std::function<void(const QString&)> prendre);

    // Hands the file to the editor once it passed the check, unless a later file was offered.
    QCoro::Task<> verifier(QString chemin);

private:
    DialogFermetureUnique* _editeur;
    std::function<void(const QString&)> _prendre;
    int _derniereDemande = 0;
};
