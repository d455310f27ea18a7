/*
 * Holds the shop choice of one grid row, draws it and lets a menu change it. The shops are loaded
 * by a detached coroutine, at construction and again at each reload signal; until the first load
 * ends the cell draws an arc and opens no menu. A menu choice updates _choisis, asks for a repaint
 * and then reports the new list, while definirBoutiquesIds brings in the ids coming from the grid.
 * The static text and face functions depend only on their arguments, so they serve rows without a
 * cell object.
 */
#include "presentation/widgets/selecteurs/cellule_boutique_selecteur.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "presentation/widgets/selecteurs/choix_boutiques.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"
#include "services/core/gestionnaire_configuration.h"

#include <QMenu>
#include <QPainter>
#include <QWidget>
#include <algorithm>

CelluleBoutiqueSelecteur::CelluleBoutiqueSelecteur(QList<int> boutiquesIds,
                                                   std::function<void(QList<int>)> onBoutiquesChangees, QObject* parent)
    : QObject(parent), _boutiquesIds(boutiquesIds), _onBoutiquesChangees(std::move(onBoutiquesChangees)), _choisis(boutiquesIds)
{
    demarrerDetache(_chargerBoutiques());
    _ecouterRechargementBoutiques();
}

void CelluleBoutiqueSelecteur::definirBoutiquesIds(QList<int> boutiquesIds)
{
    // Both lists are compared because a menu choice changes _choisis alone. If the user went from
    // 1, 2 to 1 and the grid still gives 1, 2, the first test passes but the second fails, and the
    // choice returns to 1, 2.
    const bool memes = _sontEgaux(_boutiquesIds, boutiquesIds) && _sontEgaux(_choisis, boutiquesIds);
    _boutiquesIds = boutiquesIds;
    if (memes)
        return;
    _choisis = boutiquesIds;
    emit aRedessiner();
}

bool CelluleBoutiqueSelecteur::_sontEgaux(const QList<int>& a, const QList<int>& b)
{
    if (a.size() != b.size())
        return false;
    // With equal sizes, inclusion one way is enough provided that no list repeats an id.
    return std::all_of(b.begin(), b.end(), [&a](int id) { return a.contains(id); });
}

QString CelluleBoutiqueSelecteur::_idsCroissants(QList<int> ids)
{
    // Sorting the numbers rather than their texts puts 2 before 10; the list is a copy, so the
    // order of the choice is kept.
    std::sort(ids.begin(), ids.end());
    QStringList textes;
    for (const int id : ids)
        textes.append(QString::number(id));
    return textes.join(QStringLiteral(", "));
}

QString CelluleBoutiqueSelecteur::_construireTexteCompact() const
{
    return texteCompact(_choisis, _boutiques);
}

QString CelluleBoutiqueSelecteur::_construireTexteAffichage() const
{
    return texteAffichage(_choisis, _boutiques);
}

ContenuFace CelluleBoutiqueSelecteur::contenu() const
{
    return contenu(_choisis, _boutiques);
}

QString CelluleBoutiqueSelecteur::texteCompact(const QList<int>& choisis, const QList<Boutique>& boutiques)
{
    if (choisis.isEmpty())
        return QStringLiteral("-");
    // This test comes before the count: three shops out of three give "*", three out of five give
    // "3". While no shop is loaded nothing counts as all, and the ids themselves decide the text.
    if (ChoixBoutiques::toutesChoisies(choisis, boutiques) && !boutiques.isEmpty())
        return QStringLiteral("*");
    if (choisis.size() > 2)
        return QString::number(choisis.size());
    return _idsCroissants(choisis);
}

QString CelluleBoutiqueSelecteur::texteAffichage(const QList<int>& choisis, const QList<Boutique>& boutiques)
{
    if (choisis.isEmpty())
        return QStringLiteral("-");
    if (ChoixBoutiques::toutesChoisies(choisis, boutiques) && !boutiques.isEmpty())
        return QStringLiteral("Toutes");
    return _idsCroissants(choisis);
}

ContenuFace CelluleBoutiqueSelecteur::contenu(const QList<int>& choisis, const QList<Boutique>& boutiques)
{
    ContenuFace contenu;
    if (boutiques.size() > 1) {
        contenu.icone = ChoixBoutiques::toutesChoisies(choisis, boutiques) ? Pictogramme::devanture : Pictogramme::boutique;
        contenu.texte = texteCompact(choisis, boutiques);
        contenu.fleche = true;
    } else {
        contenu.icone = Pictogramme::devanture;
        contenu.texte = texteAffichage(choisis, boutiques);
    }
    return contenu;
}

void CelluleBoutiqueSelecteur::_construireMenuItems(QMenu* menu)
{
    ChoixBoutiques::remplirMenu(menu, _boutiques, _choisis, 0, [this](std::optional<Boutique> b) { _choisir(b); });
}

void CelluleBoutiqueSelecteur::_choisir(std::optional<Boutique> boutique)
{
    // No shop stands for the entry that toggles all of them.
    _choisis = boutique ? ChoixBoutiques::basculer(_choisis, static_cast<int>(boutique->idShop))
                        : ChoixBoutiques::basculerToutes(_choisis, _boutiques);
    emit aRedessiner();
    // The callback is called unchecked, so the constructor must receive a callable one; an empty
    // std::function would throw here.
    _onBoutiquesChangees(_choisis);
}

void CelluleBoutiqueSelecteur::dessiner(QPainter& peintre, const QRect& cadre, const QFont& police, bool focus) const
{
    if (_chargement) {
        // A still arc in place of the spinner: a cell is repainted only when its row changes.
        peintre.save();
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setPen(QPen(QColor(0x32, 0x82, 0xDC), 2));
        QRect arc(0, 0, 16, 16);
        arc.moveCenter(cadre.center());
        // Qt counts angles in sixteenths of a degree, and a negative span turns clockwise: three
        // quarters of a circle, starting from the top.
        peintre.drawArc(arc, 90 * 16, -270 * 16);
        peintre.restore();
        return;
    }
    FaceSelecteur::dessiner(peintre, cadre, contenu(), police, _menu != nullptr, focus);
}

QMenu* CelluleBoutiqueSelecteur::ouvrirMenu(QWidget* vue, const QRect& cadre)
{
    if (!aUnMenu())
        return nullptr;
    // Closing the previous menu runs its aboutToHide handler, which schedules its deletion.
    if (_menu)
        _menu->close();
    auto* menu = new QMenu(vue);
    _construireMenuItems(menu);
    _menu = menu;
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // The menu is still in the middle of hiding when it emits this signal, so its deletion is
        // deferred.
        menu->deleteLater();
        // Only the current menu clears the pointer; an older one that hides late leaves its
        // successor in place.
        if (_menu == menu)
            _menu = nullptr;
        emit aRedessiner();
    });
    menu->popup(vue->mapToGlobal(cadre.bottomLeft() + QPoint(0, 1)));
    emit aRedessiner();
    return menu;
}

QCoro::Task<> CelluleBoutiqueSelecteur::_chargerBoutiques()
{
    // The cell can be destroyed while the shops load, so no member is touched after the wait
    // without checking this pointer.
    QPointer<CelluleBoutiqueSelecteur> moi(this);
    try {
        const QList<Boutique> boutiques = co_await obtenirInstance<GestionnaireConfiguration>()->obtenirBoutiques();
        if (moi)
            _boutiques = boutiques;
    } catch (...) {
        // The cell stays a chip; the manager logs its own failures.
    }
    if (!moi)
        co_return;
    // A failed load also ends the waiting state, and _boutiques keeps what it held. A reload never
    // sets the flag again, so the former face stays visible meanwhile.
    _chargement = false;
    emit aRedessiner();
}

void CelluleBoutiqueSelecteur::_ecouterRechargementBoutiques()
{
    // Having the cell as context drops the connection when it is destroyed.
    connect(obtenirInstance<GestionnaireConfiguration>().get(), &GestionnaireConfiguration::boutiquesRechargeesStream, this,
            [this] { demarrerDetache(_chargerBoutiques()); });
}
