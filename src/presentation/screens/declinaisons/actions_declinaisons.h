#pragma once
// What the user does to whole combinations on the combinations page: make one the default,
// add one from attribute values, change a combination's values, open its specific prices,
// delete one or the selected ones, force a refresh from the shop, roll back recent changes,
// and the row menu that offers them. Additions, deletions and default changes go to the shop
// through the product holder and come back as a loaded state; the page keeps showing a default
// not yet confirmed and announces a new combination (the notes below tell it what to expect).
//
//     auto* actions = new ActionsDeclinaisons(ActionsDeclinaisons::Page{…}, page);
//     rappels.menuLigne = [actions](qint64 id, QPoint position) { actions->afficherMenuLigne(id, position); };
#include "entites/produit.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AttributsBloc;
class GestionnaireFeedbackSynchronisation;
class GrilleDonnees;
class ProduitsBloc;
class QWidget;

class ActionsDeclinaisons : public QObject {
    Q_OBJECT
public:
    // What the actions read of their page, which outlives this object.
    struct Page {
        QWidget* page = nullptr;
        std::shared_ptr<ProduitsBloc> produits;
        std::shared_ptr<AttributsBloc> attributs;
        // The page's copy of the product, and its replacement after a local change (the page
        // draws again).
        std::function<const Produit&()> produit;
        std::function<void(Produit)> remplacerProduit;
        std::function<GrilleDonnees*()> grille;
        // A dialog of the page opens (true) or closes (false).
        std::function<void(bool)> dialogueOuvert;
        // A combination's new attribute values, handed to the products page.
        std::function<void(qint64 idDeclinaison, QList<AttributProduit>)> onAttributsModifies;
        // The rollback dialog opens (true) or closes (false).
        std::function<void(bool)> dialogueRollbackOuvert;
        // An addition was sent: the next loaded state brings the new combination.
        std::function<void()> noterAjoutEnAttente;
        // The user's default choice, to show until a loaded state flags it.
        std::function<void(qint64 idDeclinaison)> noterDefautEnAttente;
        // The page's progress of a forced refresh.
        GestionnaireFeedbackSynchronisation* feedback = nullptr;
    };

    explicit ActionsDeclinaisons(Page page, QObject* parent = nullptr);

    // The chosen combination flagged default in the page's copy and its grid rows, sent to the
    // shop, announced at once; nothing for the combination already flagged.
    void definirParDefaut(qint64 idDeclinaison);
    void ouvrirDialogAjoutDeclinaison();
    void ouvrirDialogAttributs(qint64 idDeclinaison);
    void ouvrirDialogPrixSpeciaux(qint64 idDeclinaison);
    // After its own confirmation.
    void supprimerDeclinaison(qint64 idDeclinaison);
    // The selected rows, confirmed once, deleted one by one; `fin` runs after the answer.
    void supprimerDeclinaisonsSelectionnees(std::function<void()> fin);
    void synchroniserDeclinaisons();
    void ouvrirDialogueRollback();
    // The row's menu at `position`: attributes, specific prices, default and delete, or delete
    // alone while two rows or more are selected; each acts on that row's combination.
    void afficherMenuLigne(qint64 idDeclinaison, QPoint positionGlobale);

private:
    static QCoro::Task<> _ajouter(QPointer<ActionsDeclinaisons> moi);
    static QCoro::Task<> _modifierAttributs(QPointer<ActionsDeclinaisons> moi, qint64 idDeclinaison);
    static QCoro::Task<> _prixSpeciaux(QPointer<ActionsDeclinaisons> moi, qint64 idDeclinaison);
    static QCoro::Task<> _supprimerUne(QPointer<ActionsDeclinaisons> moi, qint64 idDeclinaison);
    static QCoro::Task<> _supprimerSelection(QPointer<ActionsDeclinaisons> moi, std::function<void()> fin);
    static QCoro::Task<> _synchroniser(QPointer<ActionsDeclinaisons> moi);
    // After rollbacks the product is read again, so the page shows the restored values.
    static QCoro::Task<> _rollback(QPointer<ActionsDeclinaisons> moi);
    void _dialogue(bool ouvert);
    const DeclinaisonProduit* _declinaison(qint64 idDeclinaison) const;

    Page _page;
    bool _rollbackOuvert = false;
};
