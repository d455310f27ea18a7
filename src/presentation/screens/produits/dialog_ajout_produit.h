#pragma once
// The product editor: creates a product (no product given) or edits one. It gathers the
// product's values, its texts in every shop language, its categories, tax rules group, shops
// and one image, checks them, and hands them to `onSauvegarder` as one map before closing. It
// writes nothing to the shop itself; choosing a tax group stores it as the preferred group for
// new products. A failing `onSauvegarder` leaves the dialog open with every entry kept.
//
//     auto* dialogue = new DialogAjoutProduit({.categories = bloc, .produit = produit,
//                                              .onSauvegarder = [](QVariantMap r) { … }}, this);
//     dialogue->open();
//     AttenteFermeture fermeture(dialogue);
//     co_await fermeture;
#include "config/enumerations.h"
#include "entites/langue.h"
#include "entites/produit.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"
#include "presentation/widgets/textes_formulaire.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class CategorieBloc;
class ConfigurationBloc;
class ActionsDialog;
class InterrupteurFormulaire;
class QLabel;
class VerificationImageEditeur;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class SelecteurBoutiquePopup;
class SelecteurCategorie;
class SelecteurLanguesPopup;
class SelecteurTaxe;
class ZoneImageProduit;

struct ParametresDialogAjoutProduit {
    std::shared_ptr<CategorieBloc> categories;
    // Edit mode when given.
    std::optional<Produit> produit{};
    std::optional<qint64> idCategoriePreselectionnee{};
    std::function<void(QVariantMap)> onSauvegarder{};
    std::optional<Langue> langueInitiale{};
    // Told to load the configuration again once a chosen tax group is stored; none: nobody.
    std::shared_ptr<ConfigurationBloc> configuration{};
};

class DialogAjoutProduit : public DialogFermetureUnique {
    Q_OBJECT
public:
    explicit DialogAjoutProduit(ParametresDialogAjoutProduit parametres, QWidget* parent = nullptr);
    ~DialogAjoutProduit() override;

    bool estModification() const { return _produit.has_value(); }
    MethodeOperation methode() const { return _methode; }
    std::optional<int> idGroupeTaxes() const { return _idGroupeTaxes; }
    const QList<int>& boutiquesIds() const { return _boutiquesIds; }
    const std::optional<QString>& cheminImage() const { return _cheminImage; }
    const std::optional<qint64>& idLangueActive() const { return _idLangueActive; }
    // The languages that have fields, in the order they were met.
    const QList<qint64>& languesRencontrees() const { return _ordreLangues; }
    SelecteurLanguesPopup* selecteurLangues() const { return _selecteurLangues; }
    SelecteurBoutiquePopup* selecteurBoutiques() const { return _selecteurBoutiques; }
    SelecteurTaxe* selecteurTaxe() const { return _selecteurTaxe; }
    ZoneImageProduit* zoneImage() const { return _zoneImage; }

protected:
    void changeEvent(QEvent* evenement) override;

private:
    // The eight texts of one language.
    struct TextesLangue {
        QString nom, descriptionCourte, description, urlReecrite, metaTitre, metaMotsCles, metaDescription,
            texteDisponible;
    };
    // A single-line field with its label, counter and error line.
    struct Champ {
        QLabel* libelle = nullptr;
        QLineEdit* edition = nullptr;
        QLabel* compteur = nullptr;
        QLabel* erreur = nullptr;
    };

    QWidget* _construireEnTete(const std::optional<Langue>& langueInitiale);
    QWidget* _construireCorps();
    QWidget* _construirePremiereRangee();
    QWidget* _construireRangeePrix();
    QWidget* _construireRangeeCodes();
    QWidget* _construireZoneLangue();
    QWidget* _construireSectionImage();
    QWidget* _construireSectionSeo();
    QWidget* _construireSectionDescriptions();
    // The hint is read again at each change of the interface language.
    Champ _creerChamp(const QString& nom, std::function<QString()> indice, std::optional<int> longueurMax,
                      const QString& suffixe = {});
    QWidget* _blocChamp(const Champ& champ);
    QPlainTextEdit* _creerTexteLong(const QString& nom, const char* cleIndice, int hauteur, QLabel** compteur,
                                    std::optional<int> longueurMax);
    // A section title, a label and an error line whose texts follow the interface language.
    QLabel* _titreSection(const char* cle);
    void _libeller(QLabel* libelle, const char* cle);
    void _montrerErreur(QLabel* erreur, const QString& cle);

    QCoro::Task<> _initialiserTaxeParDefaut();
    QCoro::Task<> _lireNombreBoutiques();
    void _initialiserChampsModification();
    QCoro::Task<> _chargerImageExistante();
    void _creerControllersPourLangue(qint64 idLangue);
    QCoro::Task<> _recalculerPrixTTC();
    void _onPrixHTChange();
    void _onPrixTTCChange();
    // One conversion at a time; an edit made meanwhile is converted once it ends.
    QCoro::Task<> _convertirPrix(bool versTtc);
    QCoro::Task<> _onGroupeTaxesChange(int idGroupe);
    void _onLangueActiveChanged(const Langue& langue);
    void _onBoutiquesChangees(QList<int> ids);
    QCoro::Task<> _selectionnerImage();
    void _traiterFichierDragDrop(QStringList chemins);
    void _validerFormulaire();
    QVariantMap _construireResultat() const;

    // The shown fields written back to the active language's texts (those the user changed),
    // and the other way.
    TextesLangue _lireTextesAffiches() const;
    void _memoriserLangueActive();
    void _afficherLangueActive();
    void _actualiserLibellesLangue();
    void _actualiserTaxe();
    bool _validerChamps();

    const std::optional<Produit> _produit;
    std::shared_ptr<CategorieBloc> _blocCategories;
    std::shared_ptr<ConfigurationBloc> _blocConfiguration;
    std::function<void(QVariantMap)> _onSauvegarder;
    MethodeOperation _methode = MethodeOperation::api;
    bool _estBaseDonnees = false;
    bool _enregistrement = false;
    bool _conversionEnCours = false;
    std::optional<bool> _conversionRelancee; // the direction of an edit made during a conversion

    QList<qint64> _ordreLangues;
    QHash<qint64, TextesLangue> _textes;
    // The active language's texts as its fields showed them once filled.
    TextesLangue _textesAffiches;
    std::optional<qint64> _idLangueActive;
    std::optional<Langue> _langueActive;
    QList<qint64> _categoriesIds;
    std::optional<qint64> _categorieDefaut;
    std::optional<int> _idGroupeTaxes;
    QList<int> _boutiquesIds;
    std::optional<QString> _cheminImage;
    bool _imageModifiee = false;
    // The image files offered by the picker or a drop, checked before they are taken.
    VerificationImageEditeur* _verificationImage = nullptr;

    TextesRetraduits _libelles;
    // The error lines shown, with the key of their text.
    QHash<QLabel*, QString> _clesErreurs;
    Champ _nom, _prixAchat, _prix, _prixTtc, _poids, _quantite, _reference, _ean13, _upc;
    Champ _url, _metaTitre, _metaMotsCles, _texteDisponible;
    QPlainTextEdit* _metaDescription = nullptr;
    QPlainTextEdit* _descriptionCourte = nullptr;
    QPlainTextEdit* _description = nullptr;
    QLabel* _compteurMetaDescription = nullptr;
    QLabel* _compteurDescriptionCourte = nullptr;
    QLabel* _compteurDescription = nullptr;
    QLabel* _libelleMetaDescription = nullptr;
    QLabel* _libelleDescriptionCourte = nullptr;
    QLabel* _libelleDescription = nullptr;
    QWidget* _blocNom = nullptr;
    QWidget* _blocPrixTtc = nullptr;
    QLabel* _erreurCategorie = nullptr;
    QStackedWidget* _zoneLangue = nullptr;
    InterrupteurFormulaire* _actif = nullptr;
    InterrupteurFormulaire* _disponibleCommande = nullptr;
    InterrupteurFormulaire* _visibleCatalogue = nullptr;
    InterrupteurFormulaire* _enLigne = nullptr;
    SelecteurLanguesPopup* _selecteurLangues = nullptr;
    SelecteurBoutiquePopup* _selecteurBoutiques = nullptr;
    SelecteurCategorie* _selecteurCategorie = nullptr;
    SelecteurTaxe* _selecteurTaxe = nullptr;
    ZoneImageProduit* _zoneImage = nullptr;
    ActionsDialog* _actions = nullptr;
};
