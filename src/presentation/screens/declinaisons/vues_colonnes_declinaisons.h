#pragma once
// Which columns the combinations grid shows: the four preset views of the title bar's menu,
// the default view kept in the local settings ("declinaisons_vue_defaut") and loaded again,
// the column title's menu and the organisation dialog (visibility and order). Each change
// edits the page's column model and has the grid built anew.
//
//     auto* vues = new VuesColonnesDeclinaisons(VuesColonnesDeclinaisons::Page{…}, page);
//     vues->remplirMenu(menuVues);
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class GrilleDonnees;
class QMenu;
class QWidget;
struct ModeleColonnesDeclinaisons;

class VuesColonnesDeclinaisons : public QObject {
    Q_OBJECT
public:
    struct Page {
        QWidget* page = nullptr;
        ModeleColonnesDeclinaisons* modele = nullptr;
        std::function<GrilleDonnees*()> grille;
        // The column model changed: a new grid.
        std::function<void()> reconstruire;
        std::function<void(bool)> definirDialogueOuvert;
    };

    explicit VuesColonnesDeclinaisons(Page page, QObject* parent = nullptr);

    // The views, a divider, then loading and saving the default view.
    void remplirMenu(QMenu* menu);
    void retraduireMenu(QMenu* menu);
    // A menu value: a view, "charger_defaut" or "sauvegarder_defaut"; anything else is ignored.
    void appliquerVue(const QString& valeur);
    void chargerVueDefaut(bool afficherFeedback = true);
    void sauvegarderVueDefaut();
    void afficherDialogueOrganisation();
    void afficherMenuContextuelColonne(QPoint position, const QString& champ);

private:
    static QCoro::Task<> _charger(QPointer<VuesColonnesDeclinaisons> moi, bool afficherFeedback);
    static QCoro::Task<> _sauvegarder(QPointer<VuesColonnesDeclinaisons> moi);
    static QCoro::Task<> _organiser(QPointer<VuesColonnesDeclinaisons> moi);

    Page _page;
};
