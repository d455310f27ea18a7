#pragma once
// The description (or the short description) of a product in every shop language: one rich
// editor at a time, for the language chosen in its selector, in page or code mode; each
// language keeps its HTML while another is shown. Saving hands every language's text to the
// opener at once; the dialog writes nothing itself. Once a text or the mode changed, Escape no
// longer closes it: only its close and cancel buttons do, discarding the changes.
//
//     auto* dialogue = new DialogEditionDescription(produitComplet, false, enregistrer, {}, page);
//     dialogue->open();
#include "entites/langue.h"
#include "entites/produit.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <functional>
#include <optional>

class EditeurHtmlRiche;
class IndicateurRotatif;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// Language id → HTML, in the order of the shop's languages.
using TextesParLangue = QList<QPair<qint64, QString>>;

class DialogEditionDescription : public DialogFermetureUnique {
    Q_OBJECT
public:
    DialogEditionDescription(Produit produit, bool estDescriptionCourte, std::function<void(TextesParLangue)> onSauvegarder,
                             std::function<void()> onAnnuler, QWidget* parent = nullptr);

    // The text a language starts from: the product's record of that language, else its first
    // record; the one or the other description.
    static QString texteDeDepart(const Produit& produit, qint64 idLangue, bool estDescriptionCourte);

    // Escape: nothing once changed.
    void reject() override;

    EditeurHtmlRiche* editeur() const;
    const std::optional<Langue>& langueActive() const { return _langueActive; }
    bool modifie() const { return _modifie; }
    bool modeCodeActif() const { return _modeCodeActif; }

    static constexpr const char* nomBoutonEnregistrer = "boutonEnregistrerDescription";
    static constexpr const char* nomBoutonAnnuler = "boutonAnnulerDescription";
    static constexpr const char* nomBoutonFermer = "boutonFermerDescription";
    static constexpr const char* nomSelecteurLangues = "selecteurLanguesDescription";

private:
    QCoro::Task<> _initialiserControllers();
    void _creerControllerPourLangue(qint64 idLangue);
    void _onLangueActiveChanged(const Langue& langue);
    // Keeps the shown language's text, then shows the language asked last.
    QCoro::Task<> _changerLangue();
    void _basculerModeEditeur(bool modeCode);
    void _construireEnTete();
    void _construireContenu();
    void _construireActions();
    void _actualiserTitre();
    void _actualiserToggle();
    void _montrerEditeur();
    QCoro::Task<> _validerFormulaire();
    void _fermer();

    Produit _produit;
    bool _estDescriptionCourte;
    std::function<void(TextesParLangue)> _onSauvegarder;
    std::function<void()> _onAnnuler;
    QColor _couleur;

    // The languages given an editor, in the order met.
    QList<qint64> _clesEditeurs;
    QHash<qint64, QString> _htmlParLangue;
    std::optional<Langue> _langueActive;
    // The language chosen while the shown one's text is being read.
    std::optional<Langue> _langueDemandee;
    bool _changementLangueEnCours = false;
    bool _enregistrementEnCours = false;
    bool _modeCodeActif;
    bool _modifie = false;

    QVBoxLayout* _colonne;
    QWidget* _enTete = nullptr;
    QHBoxLayout* _rangeeEnTete = nullptr;
    QWidget* _toggle = nullptr;
    QStackedWidget* _contenu = nullptr;
    QWidget* _hoteEditeur = nullptr;
    QPointer<EditeurHtmlRiche> _editeur;
    QPushButton* _enregistrer = nullptr;
    IndicateurRotatif* _indicateur = nullptr;
};
