#pragma once
// The description editor of one category: one rich-text editor for the language chosen, the
// texts of the other languages kept while the user switches, and on saving a map from language
// id to HTML handed to `onSauvegarder`. A language never opened comes back with its stored
// text, byte for byte. Once something changed, Escape and a click outside no longer close it;
// its close button and "commun.annuler" do, and the changes are then lost.
//
//     auto* dialogue = new DialogEditionDescriptionCategorie(categorie, [](QMap<qint64, QString> t) { … }, page);
//     dialogue->open();
#include "entites/categorie.h"
#include "entites/langue.h"
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <functional>
#include <optional>

class ActionsDialog;
class EditeurHtmlRiche;
class QStackedWidget;
class QVBoxLayout;
class SelecteurLanguesPopup;

class DialogEditionDescriptionCategorie : public DialogFermetureUnique {
    Q_OBJECT
public:
    DialogEditionDescriptionCategorie(Categorie categorie, std::function<void(QMap<qint64, QString>)> onSauvegarder,
                                      QWidget* parent = nullptr);
    ~DialogEditionDescriptionCategorie() override;

    void reject() override;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override;

public:
    // The active language's editor; none while the languages load.
    EditeurHtmlRiche* editeur() const;
    std::optional<qint64> idLangueActive() const { return _langueActive ? std::optional<qint64>(_langueActive->idLangue) : std::nullopt; }
    bool modifie() const { return _modifie; }
    SelecteurLanguesPopup* selecteurLangues() const { return _selecteurLangues; }

    // Escape or a click outside the dialog: refused once something changed.
    static constexpr const char* nomBoutonFermer = "fermerDescriptionCategorie";

private:
    QCoro::Task<> _initialiserControllers();
    void _creerControllerPourLangue(qint64 idLangue);
    void _onLangueActiveChanged(const Langue& langue);
    // Keeps the shown language's text, then shows the language asked last.
    QCoro::Task<> _changerLangue();
    void _afficherEditeur();
    void _basculerModeEditeur(bool modeCode);
    QCoro::Task<> _validerFormulaire();
    void _actualiserTitre();

    const Categorie _categorie;
    std::function<void(QMap<qint64, QString>)> _onSauvegarder;
    // The languages in the order they were met, and their texts while their editor is not shown.
    QList<qint64> _ordreLangues;
    QHash<qint64, QString> _textes;
    std::optional<Langue> _langueActive;
    // The language chosen while the shown one's text is being read.
    std::optional<Langue> _langueDemandee;
    bool _changementLangueEnCours = false;
    bool _modeCode = false;
    bool _modifie = false;
    bool _fermetureVoulue = false;

    QWidget* _entete = nullptr;
    QVBoxLayout* _colonneEntete = nullptr;
    QWidget* _bascule = nullptr;
    QStackedWidget* _corps = nullptr;
    QPointer<EditeurHtmlRiche> _editeur;
    SelecteurLanguesPopup* _selecteurLangues = nullptr;
    ActionsDialog* _actions = nullptr;
};
