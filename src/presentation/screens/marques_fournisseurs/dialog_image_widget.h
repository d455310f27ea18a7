#pragma once
// The logo of one brand: shown, added or replaced from the file picker or by a drop (a drop on
// a logo asks first), deleted after confirmation; always through the brand service, which
// sends it through the web service and makes every brand logo reload. With a server in
// database-only mode the buttons are grey and nothing is taken. A picked or dropped file is sent
// only when it passes the editors' image check (ControleImageEditeur). It stays open after each
// action; the page learns the outcome through its two callbacks.
//
//     auto* dialogue = new DialogImageWidget(marque, onModifiee, onSupprimee, page);
//     dialogue->open();
//     connect(dialogue, &QDialog::finished, page, [] { /* closed */ });
#include "entites/marque.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QFrame;

class DialogImageWidget : public QDialog {
    Q_OBJECT
public:
    enum class StatutLogo { nonVerifie, present, absent };

    DialogImageWidget(Marque marque, std::function<void(std::optional<QString>)> onImageModifiee,
                      std::function<void()> onImageSupprimee, QWidget* parent = nullptr);

    StatutLogo statut() const { return _statut; }
    bool occupe() const { return _occupe; }
    bool bddSeul() const { return _bddSeul; }
    int version() const { return _version; }
    bool survolGlisser() const { return _survol; }
    // "image_marque_<id>_<version>": the key of the logo shown.
    QString cleImage() const;
    QFrame* zone() const { return _zone; }
    QPushButton* boutonAjouter() const { return _boutonAjouter; }
    QPushButton* boutonSupprimer() const { return _boutonSupprimer; }

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;
    void showEvent(QShowEvent* evenement) override;
    void changeEvent(QEvent* evenement) override;

private:
    void _construireEnTete(QVBoxLayout* colonne);
    void _construireZoneImage();
    void _construireContenuImageAvecImage();
    void _construireContenuImageSansImage();
    void _construireBoutonsAction();
    void _traduire();
    void _definirOccupe(bool occupe);
    bool _accepteDepot() const;
    static QCoro::Task<> _detecterModeConnexion(QPointer<DialogImageWidget> dialogue);
    static QCoro::Task<> _chargerStatutImage(QPointer<DialogImageWidget> dialogue);
    static QCoro::Task<bool> _verifierSiMarqueAImage(Marque marque);
    static QCoro::Task<> _ajouterOuModifierImage(QPointer<DialogImageWidget> dialogue);
    // A picked or dropped file: checked (off the interface's thread), then sent or refused with its reason.
    static QCoro::Task<> _traiterFichier(QPointer<DialogImageWidget> dialogue, QString chemin);
    static QCoro::Task<> _traiterFichierGlisseRemplacement(QPointer<DialogImageWidget> dialogue, QString chemin);
    static QCoro::Task<> _supprimerImage(QPointer<DialogImageWidget> dialogue);
    // The upload shared by the picker and the drop; false when the service answered false.
    static QCoro::Task<bool> _envoyer(QPointer<DialogImageWidget> dialogue, QString chemin);

    const Marque _marque;
    std::function<void(std::optional<QString>)> _onImageModifiee;
    std::function<void()> _onImageSupprimee;
    StatutLogo _statut = StatutLogo::nonVerifie;
    bool _occupe = false;
    bool _survol = false;
    int _version = 0;
    bool _bddSeul = false;

    QLabel* _titre = nullptr;
    QPushButton* _fermer = nullptr;
    QFrame* _zone = nullptr;
    QVBoxLayout* _contenuZone = nullptr;
    QWidget* _boutons = nullptr;
    QPushButton* _boutonAjouter = nullptr;
    QPushButton* _boutonSupprimer = nullptr;
};
