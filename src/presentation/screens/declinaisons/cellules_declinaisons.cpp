/*
 * Gives the columns of the combinations grid their painting, sorting, marks and clicks, according
 * to the kind of each column. `habiller` takes a column's options and returns them completed; the
 * private methods build the renderers it uses. A cell is identified by a key made of product,
 * combination and field, under which its marks and pending text are looked up. Clicks and
 * confirmed switches leave through the callbacks in `_rappels`, tested before use. The lambdas
 * hold a QPointer because the grid may call them after this object is gone.
 */
#include "presentation/screens/declinaisons/cellules_declinaisons.h"

#include "config/constantes_interface.h"
#include "presentation/screens/declinaisons/cellule_par_defaut_interactif.h"
#include "presentation/screens/declinaisons/lignes_declinaisons.h"
#include "presentation/screens/declinaisons/rappels_edition_declinaisons.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/toggle_booleen.h"
#include "presentation/widgets/helper_screen.h"

#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

namespace {

using Genre = GenreCelluleDeclinaison;

constexpr int taillePoliceDeclinaison = 13;

// Separates real numbers from texts and null values, which would otherwise convert to 0 and be
// shown as an amount.
bool estNombreDeclinaison(const QVariant& valeur)
{
    switch (valeur.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

void peindreTexteDeclinaison(QPainter& peintre, const ContexteCellule& contexte, const QString& texte,
                             const QColor& couleur, QFont::Weight graisse = QFont::Normal)
{
    QFont police = peintre.font();
    police.setPixelSize(taillePoliceDeclinaison);
    police.setWeight(graisse);
    peintre.setFont(police);
    peintre.setPen(couleur);
    // Eight pixels are kept free on both sides, and a longer text is cut with an ellipsis: a cell
    // 120 px wide leaves 104 for the text.
    const QRect zone = contexte.zone.adjusted(8, 0, -8, 0);
    peintre.drawText(zone, static_cast<int>(contexte.alignement | Qt::AlignVCenter),
                     QFontMetrics(police).elidedText(texte, Qt::ElideRight, zone.width()));
}

// "dd/MM/yyyy" as a sortable number; "-" and empty first.
QVariant cleTriDate(const LigneGrille& ligne)
{
    // Compared as text, "02/01/2025" would come before "31/12/2024"; the Julian day puts them in
    // order. An unreadable date gives 0, far below a real one such as 2451545 for 01/01/2000.
    const QDate date = QDate::fromString(ligne.value(QStringLiteral("available_date")).toString(), QStringLiteral("dd/MM/yyyy"));
    return date.isValid() ? date.toJulianDay() : qint64(0);
}

} // namespace

CellulesDeclinaisons::CellulesDeclinaisons(MarquesCellules* marques, std::function<qint64()> idProduit,
                                           const RappelsEditionDeclinaisons* rappels, QObject* parent)
    : QObject(parent),
      _marques(marques),
      _idProduit(std::move(idProduit)),
      _rappels(rappels),
      _toggleArme(std::make_shared<CelluleArmee>()),
      _etoile(new CelluleParDefautInteractif(QStringLiteral("default_on"), QStringLiteral("id_declinaison"), this))
{
    // The armed state is shared by the switches of all columns, and its redraw request is passed
    // on as this object's own signal.
    connect(_toggleArme.get(), &CelluleArmee::redessinerDemande, this, &CellulesDeclinaisons::redessinerDemande);
}

qint64 CellulesDeclinaisons::idDeclinaison(const LigneGrille& ligne)
{
    return ligne.value(QStringLiteral("id_declinaison")).toLongLong();
}

// Builds the key from the product's id at the time of the call, since `_idProduit` is a function
// and the page's product may change. A column without a field gets an empty key.
QString CellulesDeclinaisons::cleCellule(const LigneGrille& ligne, const QString& champ) const
{
    if (champ.isEmpty())
        return {};
    return LignesDeclinaisons::cleCellule(_idProduit ? _idProduit() : 0, idDeclinaison(ligne), champ);
}

// Two decimals in the user's locale: 12.5 gives "12,50 €" in French. A value that is not a number
// gives an empty text, not a zero.
QString CellulesDeclinaisons::texteMontant(const QVariant& valeur)
{
    if (!estNombreDeclinaison(valeur))
        return {};
    return QLocale().toString(valeur.toDouble(), 'f', 2) + QStringLiteral(" €");
}

QString CellulesDeclinaisons::textePoids(const QVariant& valeur)
{
    if (!estNombreDeclinaison(valeur))
        return {};
    return QLocale().toString(valeur.toDouble(), 'f', 2) + QStringLiteral(" kg");
}

// Whether the renderer is set before or after the wrapper matters: amounts set theirs afterwards
// so that it is the one kept, while the switch sets its own first so that the wrapper receives it.
OptionsColonne CellulesDeclinaisons::habiller(const DefinitionColonneDeclinaison& d, OptionsColonne options)
{
    QPointer<CellulesDeclinaisons> moi(this);
    const QString champ = d.champ;
    // Returns an empty key once this object is gone, so the closure can stay in the grid's options
    // without dangling.
    const auto cle = [moi, champ](const LigneGrille& ligne) { return moi ? moi->cleCellule(ligne, champ) : QString(); };
    switch (d.genre) {
    case Genre::identifiant:
        return options;
    case Genre::etoile:
        options.renderer = _renduEtoile();
        return options;
    case Genre::attributs:
        options.renderer = _renduAttributs();
        // Lower case makes the sort ignore capitals.
        options.sortKey = [](const LigneGrille& ligne) { return QVariant(ligne.value(QStringLiteral("attributs")).toString().toLower()); };
        return options;
    case Genre::texte:
    case Genre::nombre:
        return HelperScreen::wrapperCelluleAvecValeur(std::move(options), _marques.data(), cle);
    case Genre::montant:
        options = HelperScreen::wrapperCelluleAvecValeur(std::move(options), _marques.data(), cle);
        options.renderer = _renduMontant(champ, false, false);
        return options;
    case Genre::montantFinal:
    case Genre::poidsFinal:
        // The marks of the impact it derives from, never its pending text.
        options.marquage = MarquageCellule{_marques, cle, true, false};
        options.renderer = _renduMontant(champ, true, d.genre == Genre::poidsFinal);
        return options;
    case Genre::interrupteur:
        options.renderer = _renduInterrupteur(champ);
        return HelperScreen::wrapperCelluleCombinee(std::move(options), _marques.data(), cle);
    case Genre::date: {
        const auto clic = [moi](const LigneGrille& ligne) {
            if (moi && moi->_rappels && moi->_rappels->ouvrirDatePicker)
                moi->_rappels->ouvrirDatePicker(idDeclinaison(ligne), ligne.value(QStringLiteral("available_date")).toString());
        };
        // The click opens the date picker through the page's callback with the text now in the
        // row, which may be "-" or empty.
        options = HelperScreen::wrapperCelluleAvecValeur(std::move(options), _marques.data(), cle, true, clic);
        options.sortKey = &cleTriDate;
        return options;
    }
    }
    return options;
}

// Paints an amount or a weight. `final` marks a derived column: it is not editable, is drawn in
// semi-bold and ignores pending texts.
RenduCellule CellulesDeclinaisons::_renduMontant(const QString& champ, bool final, bool poids)
{
    QPointer<CellulesDeclinaisons> moi(this);
    RenduCellule rendu;
    rendu.editable = !final;
    rendu.peindre = [moi, champ, final, poids](QPainter& peintre, const ContexteCellule& contexte) {
        if (!moi)
            return;
        QString texte = poids ? textePoids(contexte.valeur) : texteMontant(contexte.valeur);
        // While an edited cell is being validated, the pending text replaces the stored value and
        // is drawn as it stands, without formatting. If no text is pending, the stored value
        // remains.
        if (!final && moi->_marques) {
            const QString cle = moi->cleCellule(contexte.ligne, champ);
            if (moi->_marques->estEnValidation(cle)) {
                if (const std::optional<QString> enAttente = moi->_marques->valeurEnAttente(cle))
                    texte = *enAttente;
            }
        }
        peindreTexteDeclinaison(peintre, contexte, texte, QColor(0x21, 0x21, 0x21), final ? QFont::DemiBold : QFont::Normal);
    };
    return rendu;
}

RenduCellule CellulesDeclinaisons::_renduEtoile()
{
    QPointer<CellulesDeclinaisons> moi(this);
    // The empty predicate makes the star follow the cell's own `default_on` value, so rewriting
    // that value in the grid is enough to move the star.
    return _etoile->rendu({}, [moi](const LigneGrille& ligne) {
        if (moi && moi->_rappels && moi->_rappels->definirParDefaut)
            moi->_rappels->definirParDefaut(idDeclinaison(ligne));
    });
}

RenduCellule CellulesDeclinaisons::_renduAttributs()
{
    QPointer<CellulesDeclinaisons> moi(this);
    RenduCellule rendu;
    rendu.peindre = [](QPainter& peintre, const ContexteCellule& contexte) {
        peindreTexteDeclinaison(peintre, contexte, contexte.valeur.toString(), ConstantesInterface::couleurBleuFonce());
    };
    rendu.surClic = [moi](const LigneGrille& ligne) {
        if (moi && moi->_rappels && moi->_rappels->ouvrirDialogAttributs)
            moi->_rappels->ouvrirDialogAttributs(idDeclinaison(ligne));
    };
    return rendu;
}

RenduCellule CellulesDeclinaisons::_renduInterrupteur(const QString& champ)
{
    QPointer<CellulesDeclinaisons> moi(this);
    ToggleBoolSecurise toggle;
    toggle.cleCellule = [moi, champ](const LigneGrille& ligne) { return moi ? moi->cleCellule(ligne, champ) : QString(); };
    toggle.celluleArmee = _toggleArme;
    // A value switched here wins over the one in the row, so the switch shows the user's choice
    // even while the row still holds the old value.
    toggle.valeur = [moi, champ](const LigneGrille& ligne) {
        if (moi) {
            const auto modifie = moi->_booleensModifies.constFind(moi->cleCellule(ligne, champ));
            if (modifie != moi->_booleensModifies.constEnd())
                return *modifie;
        }
        return ligne.value(QStringLiteral("low_stock_alert")).toBool();
    };
    // `toggle` is local to this method, so its value function is copied into the closure. The new
    // state negates the one shown: a row holding false becomes true on the first confirmation, and
    // false again on the second, because the recorded true is read first.
    toggle.onConfirmer = [moi, champ, valeur = toggle.valeur](const LigneGrille& ligne) {
        if (!moi)
            return;
        const bool nouvelle = !valeur(ligne);
        // Recorded before the redraw is requested and the page is told, so that both already find
        // the new state.
        moi->_booleensModifies.insert(moi->cleCellule(ligne, champ), nouvelle);
        Q_EMIT moi->redessinerDemande();
        if (moi->_rappels && moi->_rappels->modifierDeclinaison)
            moi->_rappels->modifierDeclinaison(idDeclinaison(ligne), champ, nouvelle);
    };
    RenduCellule rendu = toggle.rendu();
    // Redraws are taken from this object, whose signal covers both a recorded change and a change
    // of the armed cell.
    rendu.sourceRedessin = this;
    return rendu;
}
