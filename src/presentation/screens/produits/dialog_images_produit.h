#pragma once
// The images of one product: a three-column grid of tiles with their captions, several files
// added at once (picked or dropped; only those that pass the editors' image check are sent),
// one or all deleted. Adding and deleting go straight to the shop's web service, which then
// refreshes the product locally and makes every product picture read its file again; captions
// stay in the local store. The opener is told each new list of image ids.
//
//     auto* dialogue = new DialogImagesProduitWidget(produit, [](QStringList ids) { … }, page);
//     dialogue->open();
#include "entites/produit.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class GestionnaireServeurs;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class ServiceImagesProduits;
class ServiceProduits;
class ZoneDepotImages;

// One image of the dialog: its file once found (downloaded when missing), read again each time
// product images change anywhere; a delete button over a loaded picture.
class ImageProduitLazy : public QWidget {
    Q_OBJECT
public:
    ImageProduitLazy(QString idImage, std::function<void()> onSupprimer, QWidget* parent = nullptr);

    bool enChargement() const { return _chargement; }
    bool enErreur() const { return _erreur; }
    const std::optional<QString>& chemin() const { return _chemin; }
    QToolButton* boutonSupprimer() const { return _supprimer; }

    static constexpr const char* nomBoutonSupprimer = "boutonSupprimerImage";

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    static QCoro::Task<> _chargerImage(QPointer<ImageProduitLazy> tuile);
    void _gererRechargementGlobal();
    void _afficher();

    QString _idImage;
    std::shared_ptr<ServiceImagesProduits> _serviceImages;
    std::optional<QString> _chemin;
    bool _chargement = false;
    bool _erreur = false;
    // Loads started; only the last one's answer is shown.
    int _generation = 0;
    QLabel* _image;
    QToolButton* _supprimer;
};

class DialogImagesProduitWidget : public DialogFermetureUnique {
    Q_OBJECT
public:
    DialogImagesProduitWidget(Produit produit, std::function<void(QStringList)> onImagesModifiees, QWidget* parent = nullptr);

    bool occupe() const { return _occupe; }
    const QStringList& idsImages() const { return _idsImages; }
    const QMap<qint64, QString>& legendes() const { return _legendes; }
    bool bddSeulement() const { return _bddSeulement; }
    bool apiSeulement() const { return _apiSeulement; }
    // True once the connection mode and the first list have been read.
    bool pret() const { return _modesLus && _listeLue; }
    // The area that takes dropped files (the grid or the empty zone now shown).
    QWidget* zoneDepotActive() const;
    QLabel* ligneCompteur() const { return _compteur; }

    // "1 image disponible", "3 images disponibles".
    static QString texteCompteur(qsizetype nombre);
    // The dropped paths kept: local files with a picture extension.
    static QStringList fichiersAcceptes(const QStringList& chemins);

    static constexpr const char* nomBoutonAjouter = "boutonAjouterImages";
    static constexpr const char* nomBoutonToutSupprimer = "boutonToutSupprimerImages";
    static constexpr const char* nomBoutonFermer = "boutonFermerImages";
    static constexpr const char* nomLegende = "legendeImage";
    static constexpr const char* nomCarte = "carteImage";

private:
    static QCoro::Task<> _detecterModesConnexion(QPointer<DialogImagesProduitWidget> dialogue);
    static QCoro::Task<> _chargerListeImages(QPointer<DialogImagesProduitWidget> dialogue);
    static QCoro::Task<> _ajouterImages(QPointer<DialogImagesProduitWidget> dialogue);
    static QCoro::Task<> _envoyerFichiers(QPointer<DialogImagesProduitWidget> dialogue, QStringList chemins);
    static QCoro::Task<> _modifierLegendeImage(QPointer<DialogImagesProduitWidget> dialogue, QString idImage, QString texte);
    static QCoro::Task<> _supprimerImage(QPointer<DialogImagesProduitWidget> dialogue, QString idImage);
    static QCoro::Task<> _supprimerToutesImages(QPointer<DialogImagesProduitWidget> dialogue);
    void _traiterFichiersGlisses(const QStringList& chemins);
    bool _estImagePrincipale(const QString& idImage) const;
    void _definirOccupe(bool occupe);
    void _actualiser();
    void _construireGrilleImages();
    QWidget* _construireCarteImage(const QString& idImage);

    Produit _produit;
    std::function<void(QStringList)> _onImagesModifiees;
    std::shared_ptr<ServiceImagesProduits> _serviceImages;
    std::shared_ptr<ServiceProduits> _serviceProduits;
    std::shared_ptr<GestionnaireServeurs> _gestionnaireServeurs;
    bool _occupe = false;
    QStringList _idsImages;
    QMap<qint64, QString> _legendes;
    bool _bddSeulement = false;
    bool _apiSeulement = false;
    bool _modesLus = false;
    bool _listeLue = false;

    QLabel* _compteur;
    QStackedWidget* _zone;
    ZoneDepotImages* _zoneGrille;
    QWidget* _grille;
    QGridLayout* _dispositionGrille;
    ZoneDepotImages* _zoneVide;
    QWidget* _zoneBddSeule;
    QPushButton* _ajouter;
    QPushButton* _toutSupprimer;
};
