#pragma once
// The shops of one grid row, as the grid's shops column shows and edits them. Not a widget: the
// grid's delegate draws the cells (dessiner, or contenu() of any row's ids with
// FaceSelecteur::dessiner) and opens the check menu of one cell on a click or a key on it
// (ouvrirMenu); the grid records what onBoutiquesChangees receives as the row's change of
// "shopIds". With fewer than 2 loaded shops a cell is a static chip without menu.
//
//     auto* cellule = new CelluleBoutiqueSelecteur(ids, [=](QList<int> ids) { enregistrer(ligne, ids); }, vue);
//     cellule->dessiner(peintre, option.rect, option.font);   // in the delegate's paint
//     cellule->ouvrirMenu(vue->viewport(), rectCellule);      // on a click or Space/Enter
#include "entites/boutique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>

class QFont;
class QPainter;
class QRect;
class QWidget;
struct ContenuFace;

class CelluleBoutiqueSelecteur : public QObject {
    Q_OBJECT
public:
    CelluleBoutiqueSelecteur(QList<int> boutiquesIds, std::function<void(QList<int>)> onBoutiquesChangees,
                             QObject* parent = nullptr);

    // The row's ids as the rebuilt grid gives them: the same set as before keeps the chosen
    // list (and its order), other ids replace it.
    void definirBoutiquesIds(QList<int> boutiquesIds);

    bool enChargement() const { return _chargement; }
    const QList<Boutique>& boutiques() const { return _boutiques; }
    const QList<int>& boutiquesChoisies() const { return _choisis; }
    // A menu to open: more than one shop loaded.
    bool aUnMenu() const { return !_chargement && _boutiques.size() > 1; }

    // Same size and every element of b in a.
    static bool _sontEgaux(const QList<int>& a, const QList<int>& b);
    // "-" for none, "*" for all, the count past 2 ids, else the ids in increasing order.
    QString _construireTexteCompact() const;
    // "-" for none, "Toutes" for all, else the ids in increasing order.
    QString _construireTexteAffichage() const;
    // What the cell shows, once loaded.
    ContenuFace contenu() const;
    // The same for any row, from the loaded shops: a grid paints its rows with these and keeps
    // a cell object only for the row being edited.
    static QString texteCompact(const QList<int>& choisis, const QList<Boutique>& boutiques);
    static QString texteAffichage(const QList<int>& choisis, const QList<Boutique>& boutiques);
    static ContenuFace contenu(const QList<int>& choisis, const QList<Boutique>& boutiques);
    void _construireMenuItems(QMenu* menu);

    // In the cell's rectangle: a small spinner frame while loading, else the face or the chip.
    void dessiner(QPainter& peintre, const QRect& cadre, const QFont& police, bool focus = false) const;
    // Opens the check menu below the cell (`cadre` in `vue`'s coordinates); nothing without
    // a menu. Returns the open menu.
    QMenu* ouvrirMenu(QWidget* vue, const QRect& cadre);
    QMenu* menuOuvert() const { return _menu; }

Q_SIGNALS:
    // Something to draw again.
    void aRedessiner();

private:
    QCoro::Task<> _chargerBoutiques();
    void _ecouterRechargementBoutiques();
    void _choisir(std::optional<Boutique> boutique);
    static QString _idsCroissants(QList<int> ids);

    QList<int> _boutiquesIds;
    std::function<void(QList<int>)> _onBoutiquesChangees;
    QList<Boutique> _boutiques;
    QList<int> _choisis;
    bool _chargement = true;
    QPointer<QMenu> _menu;
};
