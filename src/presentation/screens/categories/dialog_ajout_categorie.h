#pragma once
// The category editor: creates a category (no category given) or edits one. It gathers the
// category's texts in every shop language, its active flag, parent, shops and image, checks
// the fields of the language shown, and hands them to `onSauvegarder` as one map before
// closing. It writes nothing to the shop itself, except deleting an existing image after a
// confirmation. A failing `onSauvegarder` leaves it open with every entry kept.
//
//     auto* dialogue = new DialogAjoutCategorie({.bloc = bloc, .categorie = c,
//                                                .onSauvegarder = [](QVariantMap r) { … }}, page);
//     dialogue->open();
#include "config/enumerations.h"
#include "entites/categorie.h"
#include "entites/langue.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"
#include "presentation/widgets/helper_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class ActionsDialog;
class CategorieBloc;
class EnTeteEditeur;
class InterrupteurFormulaire;
class QLabel;
class VerificationImageEditeur;
class QLineEdit;
class QPlainTextEdit;
class SelecteurBoutiquePopup;
class SelecteurLanguesPopup;
class ZoneImageProduit;

struct ParametresDialogAjoutCategorie {
    std::shared_ptr<CategorieBloc> bloc;
    // Edit mode when given.
    std::optional<Categorie> categorie{};
    std::function<void(QVariantMap)> onSauvegarder{};
    std::function<void()> onAnnuler{};
    // The loaded categories, for the default parent.
    QList<Categorie> categories{};
    std::optional<Langue> langue{};
    std::optional<qint64> idParentPreselectionne{};
    // The parent is fixed: no picker.
    bool modeCategorieRacine = false;
    std::optional<ChampCategorie> champInitial{};
};

class DialogAjoutCategorie : public DialogFermetureUnique {
    Q_OBJECT
public:
    explicit DialogAjoutCategorie(ParametresDialogAjoutCategorie parametres, QWidget* parent = nullptr);
    ~DialogAjoutCategorie() override;

    // The rewritten URL's rule message, as the shop's back office words it.
    static inline const QString messageUrlInvalide =
        QStringLiteral("L'URL doit contenir uniquement des lettres minuscules, chiffres et tirets");

    bool estModification() const { return _categorie.has_value(); }
    MethodeOperation methode() const { return _methode; }
    qint64 idParent() const { return _idParent; }
    const QList<int>& boutiquesIds() const;
    const std::optional<QString>& cheminImage() const { return _cheminImage; }
    bool imageModifiee() const { return _imageModifiee; }
    std::optional<bool> imageExistante() const { return _imageExistante; }
    const std::optional<qint64>& idLangueActive() const { return _idLangueActive; }
    SelecteurLanguesPopup* selecteurLangues() const;
    SelecteurBoutiquePopup* selecteurBoutiques() const;
    ZoneImageProduit* zoneImage() const { return _zoneImage; }

private:
    struct Champ {
        QLabel* libelle = nullptr;
        QLineEdit* edition = nullptr;
        QLabel* compteur = nullptr;
        QLabel* erreur = nullptr;
    };

    QWidget* _construireEnTete(const std::optional<Langue>& langue, QList<int> boutiques);
    QWidget* _construireCorps(bool afficherParent);
    Champ _creerChamp(const QString& nom, const QString& indice, int longueurMax);
    static QWidget* _blocChamp(const Champ& champ, QWidget* prefixe = nullptr);
    QPlainTextEdit* _creerTexteLong(const QString& nom, const QString& indice, int hauteur, QLabel** compteur,
                                    std::optional<int> longueurMax);

    void _creerControllersPourLangue(qint64 idLangue);
    void _initialiserChampsModification();
    void _initialiserCategorieParenteParDefaut(const QList<Categorie>& categories, std::optional<qint64> preselection);
    void _verifierImageExistante();
    void _onLangueActiveChanged(const Langue& langue);
    // The six texts of the language shown, in the order of `_controleursTextes`.
    std::array<QString, 6> _lireTextesAffiches() const;
    std::array<HelperDialog::ControleursLangue*, 6> _controleursTextes();
    void _memoriserLangueActive();
    void _afficherLangueActive();
    void _actualiserLibelles();
    void _focuserChamp(std::optional<ChampCategorie> champ);
    QCoro::Task<> _selectionnerImage();
    void _traiterFichierDragDrop(QStringList chemins);
    void _prendreImage(const QString& chemin);
    QCoro::Task<> _supprimerImage();
    void _actualiserImage();
    bool _validerChamps();
    QCoro::Task<> _validerFormulaire();
    void _definirEnregistrement(bool enregistrement);

    const std::optional<Categorie> _categorie;
    std::shared_ptr<CategorieBloc> _bloc;
    std::function<void(QVariantMap)> _onSauvegarder;
    std::function<void()> _onAnnuler;
    const std::optional<ChampCategorie> _champInitial;
    MethodeOperation _methode = MethodeOperation::api;
    bool _estBaseDonnees = false;
    bool _enregistrement = false;

    // One field per language for each text; the fields on screen show the active language's.
    HelperDialog::ControleursLangue _noms, _descriptions, _urls, _metaTitres, _metaDescriptions, _metaMotsCles;
    // The texts the fields showed once filled: a field still showing its text was not touched.
    std::array<QString, 6> _textesAffiches;
    QList<qint64> _ordreLangues;
    std::optional<qint64> _idLangueActive;
    std::optional<Langue> _langueActive;
    qint64 _idParent = 0;
    std::optional<QString> _cheminImage;
    bool _imageModifiee = false;
    // The image files offered by the picker or a drop, checked before they are taken.
    VerificationImageEditeur* _verificationImage = nullptr;
    std::optional<bool> _imageExistante;

    Champ _nom, _url, _metaTitre, _metaMotsClesChamp;
    QPlainTextEdit* _description = nullptr;
    QPlainTextEdit* _metaDescription = nullptr;
    QLabel* _libelleDescription = nullptr;
    QLabel* _compteurDescription = nullptr;
    QLabel* _libelleMetaDescription = nullptr;
    QLabel* _compteurMetaDescription = nullptr;
    InterrupteurFormulaire* _actif = nullptr;
    EnTeteEditeur* _enTete = nullptr;
    ZoneImageProduit* _zoneImage = nullptr;
    ActionsDialog* _actions = nullptr;
};
