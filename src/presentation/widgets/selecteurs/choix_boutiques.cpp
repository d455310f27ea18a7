/*
 * Computes the shop ids that follow a click and builds the matching check menu; the functions keep
 * no state, so the caller stores the returned list and passes it back.
 */
#include "presentation/widgets/selecteurs/choix_boutiques.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/selecteurs/face_selecteur.h"

#include <QMenu>

bool ChoixBoutiques::toutesChoisies(const QList<int>& choisis, const QList<Boutique>& boutiques)
{
    return choisis.size() == boutiques.size();
}

QList<int> ChoixBoutiques::basculerToutes(const QList<int>& choisis, const QList<Boutique>& boutiques)
{
    // With shops 1, 2, 3 and {2} chosen this gives {1, 2, 3}; a second click finds 3 == 3 and
    // gives {1}.
    if (!toutesChoisies(choisis, boutiques))
        return ids(boutiques);
    // With no shop this is reached only when nothing is chosen either (0 == 0), and first() needs
    // a non-empty list.
    if (boutiques.isEmpty())
        return choisis;
    return {static_cast<int>(boutiques.first().idShop)};
}

QList<int> ChoixBoutiques::basculer(const QList<int>& choisis, int idBoutique)
{
    QList<int> resultat = choisis;
    // {3} with 5 gives {3, 5}; {3, 5} with 5 gives {3}; {3} with 3 stays {3}, so a click never
    // empties the choice.
    if (!resultat.contains(idBoutique))
        resultat.append(idBoutique);
    else if (resultat.size() >= 2)
        resultat.removeAll(idBoutique);
    return resultat;
}

QList<int> ChoixBoutiques::ids(const QList<Boutique>& boutiques)
{
    QList<int> resultat;
    for (const Boutique& b : boutiques)
        resultat.append(static_cast<int>(b.idShop));
    return resultat;
}

void ChoixBoutiques::remplirMenu(QMenu* menu, const QList<Boutique>& boutiques, const QList<int>& choisis, int largeurNom,
                                 const std::function<void(std::optional<Boutique>)>& choisir)
{
    QAction* toutes = menu->addAction(Pictogrammes::icone(Pictogramme::devanture, QColor(0x61, 0x61, 0x61)),
                                      texteEntreeMenu(traduire(QStringLiteral("commun.toutes_boutiques")), menu->font()));
    toutes->setCheckable(true);
    toutes->setChecked(toutesChoisies(choisis, boutiques));
    QObject::connect(toutes, &QAction::triggered, menu, [choisir] { choisir(std::nullopt); });
    menu->addSeparator();
    for (const Boutique& boutique : boutiques) {
        // A width in pixels for the name alone: the id in front is added afterwards and stays
        // whole.
        const QString nom = largeurNom > 0 ? QFontMetrics(menu->font()).elidedText(boutique.nom, Qt::ElideRight, largeurNom)
                                           : boutique.nom;
        QAction* action = menu->addAction(texteEntreeMenu(QString::number(boutique.idShop) + QStringLiteral(" - ") + nom,
                                                          menu->font()));
        action->setCheckable(true);
        action->setChecked(choisis.contains(static_cast<int>(boutique.idShop)));
        // The shop is captured by value, since the entry can be clicked after the caller's list is
        // gone.
        QObject::connect(action, &QAction::triggered, menu, [choisir, boutique] { choisir(boutique); });
    }
}
