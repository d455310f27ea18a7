#pragma once
// The cells of the combinations grid: what each kind of column draws (amounts with " €", the
// final price and weight under the marks of the impact they derive from, the star, the
// clickable labels and dates, the two-click low-stock switch), what it sorts by, and the
// change marks of its cell key. Clicks go to the page's editing hooks.
//
//     auto* cellules = new CellulesDeclinaisons(marques, [page] { return page->idProduit(); }, &rappels, page);
//     colonnes = ColonnesDeclinaisons::construireColonnes(modele, estModeApi,
//         [cellules](const auto& d, OptionsColonne o) { return cellules->habiller(d, std::move(o)); });
#include "presentation/screens/declinaisons/colonnes_declinaisons.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class CelluleArmee;
class CelluleParDefautInteractif;
class MarquesCellules;
struct RappelsEditionDeclinaisons;

class CellulesDeclinaisons : public QObject {
    Q_OBJECT
public:
    CellulesDeclinaisons(MarquesCellules* marques, std::function<qint64()> idProduit,
                         const RappelsEditionDeclinaisons* rappels, QObject* parent = nullptr);

    OptionsColonne habiller(const DefinitionColonneDeclinaison& definition, OptionsColonne options);

    // The cell key of a column on a row; empty for a column without field.
    QString cleCellule(const LigneGrille& ligne, const QString& champ) const;
    static qint64 idDeclinaison(const LigneGrille& ligne);

    // The armed low-stock switch (any move in the grid disarms it).
    const std::shared_ptr<CelluleArmee>& toggleArme() const { return _toggleArme; }
    // The value a low-stock switch shows after the user changed it, until the page closes.
    const QHash<QString, bool>& booleensModifies() const { return _booleensModifies; }
    // The stars, which follow the pointer over the grid.
    CelluleParDefautInteractif* etoile() const { return _etoile; }

    // "12,50 €" in the interface's locale; empty for a value that is not a number.
    static QString texteMontant(const QVariant& valeur);
    // "1,25 kg"; empty for a value that is not a number.
    static QString textePoids(const QVariant& valeur);

Q_SIGNALS:
    void redessinerDemande();

private:
    RenduCellule _renduMontant(const QString& champ, bool final, bool poids);
    RenduCellule _renduEtoile();
    RenduCellule _renduAttributs();
    RenduCellule _renduInterrupteur(const QString& champ);

    QPointer<MarquesCellules> _marques;
    std::function<qint64()> _idProduit;
    const RappelsEditionDeclinaisons* _rappels;
    std::shared_ptr<CelluleArmee> _toggleArme;
    QHash<QString, bool> _booleensModifies;
    CelluleParDefautInteractif* _etoile;
};
