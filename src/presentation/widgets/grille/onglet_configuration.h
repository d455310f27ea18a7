#pragma once
// What a read-only settings tab shows (HelperScreen::construireOngletConfiguration): a header
// band with its icon, title, extra buttons, the count chip and the synchronise button, over a
// read-only grid, or, when there are no rows, over the error panel of a failed load or the
// empty-state panel.
#include "presentation/widgets/grille/grille_donnees.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;
enum class Pictogramme : char16_t;

struct OngletConfiguration {
    QList<ColonneGrille> colonnes;
    QString cleCompte;          // plural translation key, "count" given
    int numeroGrille = 0;
    Pictogramme icone{};
    QString infobulleSynchroniser;
    int nombre = 0;
    std::function<void()> onSynchroniser;
    QList<LigneGrille> lignes;
    // The message of the tab's last failed load, shown with `onReessayer` when there are no rows.
    std::optional<QString> erreur;
    std::function<void()> onReessayer;
    QString titre;
    QList<QWidget*> boutonsSupplementaires;
    std::function<std::optional<QColor>(const LigneGrille&, const QString&)> cellColorCallback;
    std::function<void(GrilleDonnees*)> onLoaded;
    std::function<void(const EvenementLigneGrille&)> onRowSecondaryTap;
    std::function<std::optional<QColor>(const LigneGrille&)> rowColorCallback;
};
