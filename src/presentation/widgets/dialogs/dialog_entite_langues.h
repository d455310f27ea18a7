#pragma once
// The frame shared by the attribute group, attribute value, feature and feature value dialogs:
// the method of the operation read when the dialog opens, the header (icon, title, method,
// language selector, shop selector when asked, close button), the loading display until the
// language selector reports its first language, per-language fields made for every shop
// language, the position row and its rule, the shop rule of the API, and the validation flow
// (rules, saving flag, result handed to `onValider` and then closed with).
//
// None of them writes anything: the opening page acts on the result in `onValider`.
// Cancel (and Escape) calls `onAnnuler`; the header's close button calls nothing.
//
//     auto* dialogue = new DialogAjoutCaracteristique({.onValider = …}, this);
//     dialogue->open();
//     AttenteFermeture fermeture(dialogue);
//     co_await fermeture;      // dialogue->resultat(): the map when validated
#include "config/enumerations.h"
#include "entites/langue.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

class ActionsDialog;
class ChampParLangue;
class QLineEdit;
class QLabel;
class QStackedWidget;
class SelecteurBoutiquePopup;
class SelecteurLanguesPopup;
enum class Pictogramme : char16_t;

struct CadreDialogEntite {
    QColor accent;
    // The panel's colour; none: the theme's.
    std::optional<QColor> fond{};
    Pictogramme icone;
    QString titre;
    // The method's label alone under the title, without "Méthode: ".
    bool methodeSeule = false;
    // A title too long for its line is cut with an ellipsis instead of wrapping.
    bool titreSurUneLigne = false;
    bool avecBoutiques = false;
    int largeur = 600;
    // As high as the content up to 70 % of the window; else 80 % of the window.
    bool hauteurContenu = false;
    // A spinner alone while the languages load; else the language icon and its text.
    bool chargementParIndicateur = false;
};

class DialogEntiteLangues : public DialogFermetureUnique {
    Q_OBJECT
public:
    ~DialogEntiteLangues() override;

    // The map the dialog was validated with; none when it closed otherwise.
    const std::optional<QVariantMap>& resultat() const { return _resultat; }
    bool estModeEdition() const { return _estModeEdition; }
    MethodeOperation methode() const { return _methodeUtilisee; }
    const std::optional<Langue>& langueActive() const { return _langueActive; }
    const QList<int>& boutiquesIds() const { return _boutiquesIds; }
    bool enregistrement() const { return _enregistrement; }
    SelecteurLanguesPopup* selecteurLangues() const { return _selecteurLangues; }
    // None when the dialog has no shop list.
    SelecteurBoutiquePopup* selecteurBoutiques() const { return _selecteurBoutiques; }
    // None when the dialog has no position.
    QLineEdit* champPosition() const { return _position; }

    static const QString texteInvalide;

protected:
    DialogEntiteLangues(TypeOperation ajout, TypeOperation modification, bool estModeEdition,
                        std::function<void(QVariantMap)> onValider, std::function<void()> onAnnuler,
                        std::optional<Langue> langueInitiale, QWidget* parent);

    // Builds the frame around the form and starts the fields of every shop language; called
    // last by the dialog's constructor, once its own fields exist. The first of
    // `champsLangue` takes the focus when a language is shown.
    void _construire(const CadreDialogEntite& cadre, QWidget* formulaire, QList<ChampParLangue*> champsLangue);
    // The ordering icon, the label, an 80 px centred field and the hint.
    QWidget* _construireSectionPosition(qint64 positionInitiale);
    // The position typed, 0 when empty.
    qint64 _lirePosition() const;
    // Titles of the form's sections.
    static QWidget* _titreSection(Pictogramme icone, const QString& texte, const QColor& couleur);

    // Made for each shop language, and for a language picked later that has none yet.
    virtual void _creerControllersPourLangue(qint64 idLangue) = 0;
    // The rules of the shown language's fields (the position is judged here); false stops.
    virtual bool _validerChamps() = 0;
    virtual QVariantMap _construireResultat() const = 0;
    virtual QString _prefixeErreur() const;

    QList<int> _boutiquesIds;

private:
    void _onLangueActiveChanged(const Langue& langue);
    // Fields made once the dialog is built come last in the window's Tab order: each goes back
    // to the place of its block.
    void _ordonnerTabulation();
    void _onBoutiquesChangees(QList<int> ids);
    QCoro::Task<> _montrerSelecteurBoutiques();
    bool _validerPosition();
    void _validerFormulaire();
    void _definirEnregistrement(bool enregistrement);
    // As high as the header, the form and the actions need, within the dialog's maximum.
    void _ajusterHauteur();

    const bool _estModeEdition;
    MethodeOperation _methodeUtilisee = MethodeOperation::api;
    std::function<void(QVariantMap)> _onValider;
    std::function<void()> _onAnnuler;
    const std::optional<Langue> _langueInitiale;
    std::optional<Langue> _langueActive;
    std::optional<QVariantMap> _resultat;
    bool _enregistrement = false;
    bool _hauteurContenu = false;
    QList<QPointer<ChampParLangue>> _champsLangue;
    QStackedWidget* _pile = nullptr;
    QWidget* _enTete = nullptr;
    QWidget* _contenuFormulaire = nullptr;
    QWidget* _bandeActions = nullptr;
    QLineEdit* _position = nullptr;
    QLabel* _erreurPosition = nullptr;
    SelecteurLanguesPopup* _selecteurLangues = nullptr;
    SelecteurBoutiquePopup* _selecteurBoutiques = nullptr;
    ActionsDialog* _actions = nullptr;
};
