#pragma once
// Which columns the products grid shows: six named views, the default view kept in the local
// settings ("produits_vue_defaut", compact JSON in a fixed member order) and loaded again, the
// column title's menu, the reorganising dialog (visibility and order), and the switch between
// one row per product and one row per combination. Each change edits the grid's column model
// and builds a new grid; no product is read again, but for another category filter mode.
//
//     auto* vues = new VuesColonnesProduits(VuesColonnesProduits::Page{…}, page);
//     vues->remplirMenu(menuVues);
//     vues->chargerVueDefaut(false);
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class GrilleProduits;
class QMenu;
class QWidget;
struct ModeleColonnesProduits;

class VuesColonnesProduits : public QObject {
    Q_OBJECT
public:
    struct Page {
        QWidget* page = nullptr;
        GrilleProduits* grille = nullptr;
        std::function<QString()> modeFiltreCategorie;
        // Another category filter mode: the page keeps it and reads the products again.
        std::function<void(const QString&)> changerModeFiltreCategorie;
        // The display mode changed: the page's selector follows.
        std::function<void(const QString&)> modeAffichageChange;
        // The visible columns changed: the page's loads follow them.
        std::function<void()> colonnesChangees;
        std::function<void(bool)> definirDialogueOuvert;
    };

    // The six views in the menu's order.
    static const QStringList& vues();
    // The columns a view lists; empty for a value that is no view.
    static QStringList colonnesDeVue(const QString& vue);
    // The stored form of a column model and a category filter mode.
    static QByteArray jsonVueDefaut(const ModeleColonnesProduits& modele, const QString& modeFiltreCategorie);

    explicit VuesColonnesProduits(Page page, QObject* parent = nullptr);

    // The views, a divider, then loading and saving the default view.
    void remplirMenu(QMenu* menu);
    void retraduireMenu(QMenu* menu);
    // A menu value: a view, "charger_defaut" or "sauvegarder_defaut"; anything else is ignored.
    void appliquerVue(const QString& valeur);
    void chargerVueDefaut(bool afficherFeedback = true);
    void sauvegarderVueDefaut();
    void changerModeAffichage(const QString& mode);
    void afficherDialogueReorganisation();
    void afficherMenuContextuelColonne(QPoint position, const QString& champ);

    static inline const QString cleVueDefaut = QStringLiteral("produits_vue_defaut");

private:
    static QCoro::Task<> _charger(QPointer<VuesColonnesProduits> moi, bool afficherFeedback);
    static QCoro::Task<> _sauvegarder(QPointer<VuesColonnesProduits> moi);
    static QCoro::Task<> _reorganiser(QPointer<VuesColonnesProduits> moi);
    // Every key shown exactly when listed; the id and the picture always, the shops when the
    // installation has several.
    void _montrerSeulement(const QStringList& colonnes);
    void _mettreAJourColonnes();

    Page _page;
};
