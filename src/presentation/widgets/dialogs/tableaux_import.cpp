/*
 * Builds the columns, the rows and the row backgrounds of two grids, one shown before an import
 * and one during it. The preview validates at most maxLignesApercu rows and copies every value
 * into its grid rows. The import grid stores only status and message in its rows; its row numbers
 * and mapped cells are read by position from the list given to colonnesImport, so lignesImport
 * must receive the same rows in the same order. In both, an enum travels as an integer under
 * champStatut, and the painters and colour functions cast it back.
 */
#include "presentation/widgets/dialogs/tableaux_import.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/pictogrammes.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

namespace {

const QColor vertImport(0xFF2E7D32);
const QColor orangeImport(0xFFEF6C00);
const QColor rougeImport(0xFFC62828);
const QColor bleuImport(0xFF1565C0);
const QColor grisImport(0xFF9E9E9E);
const QColor fondRougeImport(0xFFFFEBEE);
const QColor fondOrangeImport(0xFFFFF3E0);
const QColor fondVertImport(0xFFE8F5E9);
const QColor fondBleuImport(0xFFE3F2FD);
constexpr int tailleIconeImport = 20;

QRect zoneIconeImport(const QRect& zone)
{
    // The square keeps its size whatever the cell's: in a cell 90 wide starting at x = 0,
    // center().x() is 44, so the icon covers x = 34 to 53.
    return QRect(zone.center().x() - tailleIconeImport / 2, zone.center().y() - tailleIconeImport / 2,
                 tailleIconeImport, tailleIconeImport);
}

void peindreIconeImport(QPainter& peintre, const QRect& zone, Pictogramme pictogramme, const QColor& couleur)
{
    Pictogrammes::icone(pictogramme, couleur).paint(&peintre, zoneIconeImport(zone));
}

// Text on one line, cut with an ellipsis, in the given colour and weight.
void peindreTexteImport(QPainter& peintre, const ContexteCellule& contexte, const QString& texte, const QColor& couleur,
                  bool gras)
{
    // The text is measured in the weight it is drawn in: bold is usually wider, so measuring with
    // the painter's former font could let the text run past the cell.
    QFont police = peintre.font();
    police.setBold(gras);
    peintre.setFont(police);
    peintre.setPen(couleur);
    const QString coupe = QFontMetrics(police).elidedText(texte, Qt::ElideRight, contexte.zone.width());
    peintre.drawText(contexte.zone, static_cast<int>(contexte.alignement | Qt::AlignVCenter), coupe);
}

// The rows of one file usually share their header texts with the mapping: a shared text is
// recognised without comparing its characters.
bool memeCleImport(const QString& cle, const QString& colonne)
{
    // Two QStrings with the same data pointer and size are the same text. Equal texts held in
    // separate buffers fail that test, so the full comparison still has to follow it.
    return (cle.constData() == colonne.constData() && cle.size() == colonne.size()) || cle == colonne;
}

// A mapped cell of the import table, read from the prepared rows when shown. The rows of one
// file hold their cells in the file's column order: the column's place among a row's cells is
// taken from the row read before when its header is there, and looked up only otherwise.
std::function<QVariant(int)> lectureCelluleImport(QList<LigneImport> lignes, QString colonne)
{
    // The lambda is mutable because `place` is kept from one call to the next. It starts at -1, so
    // the first read searches; if the header is found at 2, the next row tries cell 2 first. The
    // list is implicitly shared, so holding it by value copies no rows. A row out of range gives
    // an invalid QVariant.
    return [lignes = std::move(lignes), colonne = std::move(colonne), place = qsizetype(-1)](int rangee) mutable -> QVariant {
        if (rangee < 0 || rangee >= lignes.size())
            return {};
        const auto& cellules = lignes.at(rangee).donnees.entrees();
        // The remembered place is only a guess: a row with fewer cells or another order fails this
        // test and is searched again.
        if (place < 0 || place >= cellules.size() || !memeCleImport(cellules.at(place).first, colonne)) {
            // Without this reset, a row lacking the column would be read at the former place,
            // giving another column's value. The next row then starts with a search.
            place = -1;
            for (qsizetype c = 0; c < cellules.size(); ++c) {
                if (cellules.at(c).first == colonne) {
                    place = c;
                    break;
                }
            }
        }
        // A row without the column reads "", as the file's own rows do.
        return place < 0 ? QString() : cellules.at(place).second;
    };
}

// Each message is escaped before the join, so that the line breaks are the only markup: "a<b" is
// shown as typed instead of being read as a tag. An empty list gives an empty text.
QString lignesInfobulleImport(const QStringList& messages)
{
    QStringList echappes;
    for (const QString& m : messages)
        echappes.append(m.toHtmlEscaped());
    return echappes.join(QStringLiteral("<br>"));
}

} // namespace

AnimationStatutImport::AnimationStatutImport(QObject* parent) : QObject(parent), _minuterie(new QTimer(this))
{
    // angle() advances one degree every 3 ms, so a tick of 80 ms turns the arc by about 27
    // degrees.
    _minuterie->setInterval(80);
    connect(_minuterie, &QTimer::timeout, this, &AnimationStatutImport::redessinerDemande);
}

// The signal is also sent at once, in both directions: the spinner need not wait for the first
// tick, and a last redraw follows the stop.
void AnimationStatutImport::definirActive(bool active)
{
    if (active)
        _minuterie->start();
    else
        _minuterie->stop();
    Q_EMIT redessinerDemande();
}

// The angle comes from the clock and not from a count of ticks, so late ticks do not slow the turn
// and the spinners painted together agree. A full turn takes 360 × 3 = 1080 ms; at 1500 ms, 500 %
// 360 gives 140 degrees.
int AnimationStatutImport::angle() const
{
    return static_cast<int>((QDateTime::currentMSecsSinceEpoch() / 3) % 360);
}

// A file column headed "statut" becomes "fichier:statut". Without the prefix, lignesApercu would
// overwrite the row's status with that cell, since it inserts the mapped cells last.
QString TableauxImport::champColonne(const QString& colonneFichier)
{
    return QStringLiteral("fichier:") + colonneFichier;
}

// A column whose mapping holds no value is ignored by the import and left out here.
QStringList TableauxImport::colonnesMappees(const MappingColonnes& mapping)
{
    QStringList colonnes;
    for (auto it = mapping.begin(); it != mapping.end(); ++it) {
        if (it->second)
            colonnes.append(it->first);
    }
    return colonnes;
}

// estValide decides first: an invalid row stays invalide even if it has type errors too. Type
// errors on a row that is still valid only make it remarques, and totaux counts such a row among
// the valid ones.
NiveauValidationImport TableauxImport::niveau(const ResultatValidationLigne& validation)
{
    if (!validation.estValide)
        return NiveauValidationImport::invalide;
    return validation.erreursType.isEmpty() ? NiveauValidationImport::valide : NiveauValidationImport::remarques;
}

// Every row is validated here, beyond the preview's limit. The rows are split twice,
// independently: with 5 rows, 4 valid and 2 updates, the result is 4 + 1 and 3 + 2, each pair
// adding up to the total.
TotauxApercuImport TableauxImport::totaux(const QList<LigneImport>& lignes, const MappingColonnes& mapping,
                                          const ConfigMappingEntite& config)
{
    TotauxApercuImport totaux;
    totaux.total = static_cast<int>(lignes.size());
    const ValidationImport validation(mapping, config);
    for (const LigneImport& ligne : lignes) {
        if (validation.valider(ligne.donnees).estValide)
            ++totaux.valides;
        else
            ++totaux.erreurs;
        if (ligne.estMiseAJour)
            ++totaux.misesAJour;
        else
            ++totaux.creations;
    }
    return totaux;
}

QList<ColonneGrille> TableauxImport::colonnesApercu(const MappingColonnes& mapping)
{
    QList<ColonneGrille> colonnes;
    colonnes.append(HelperScreen::construireColonne(champNumero, QStringLiteral("#"), {.width = 60}));
    RenduCellule validation;
    // The value is the integer that lignesApercu stored from niveau().
    validation.peindre = [](QPainter& peintre, const ContexteCellule& contexte) {
        switch (static_cast<NiveauValidationImport>(contexte.valeur.toInt())) {
        case NiveauValidationImport::valide:
            peindreIconeImport(peintre, contexte.zone, Pictogramme::succes, vertImport);
            break;
        case NiveauValidationImport::remarques:
            peindreIconeImport(peintre, contexte.zone, Pictogramme::avertissement, orangeImport);
            break;
        case NiveauValidationImport::invalide:
            peindreIconeImport(peintre, contexte.zone, Pictogramme::erreur, rougeImport);
            break;
        }
    };
    // "infobulle", like "estMiseAJour" below, is a field of the row with no column of its own:
    // lignesApercu must fill it under this exact name.
    colonnes.append(HelperScreen::construireColonne(
        champStatut, traduire(QStringLiteral("commun.colonnes.statut")),
        {.width = 90, .renderer = validation,
         .tooltip = [](const LigneGrille& ligne) { return ligne.value(QStringLiteral("infobulle")).toString(); }}));
    RenduCellule action;
    action.peindre = [](QPainter& peintre, const ContexteCellule& contexte) {
        const bool miseAJour = contexte.ligne.value(QStringLiteral("estMiseAJour")).toBool();
        peindreTexteImport(peintre, contexte, contexte.valeur.toString(), miseAJour ? bleuImport : vertImport, true);
    };
    colonnes.append(HelperScreen::construireColonne(champAction, traduire(QStringLiteral("commun.colonnes.action")),
                                                    {.width = 130, .renderer = action}));
    // The header shows the mapped label, but the field is named after the file column, so two file
    // columns with the same label still read their own cells.
    for (auto it = mapping.begin(); it != mapping.end(); ++it) {
        if (it->second)
            colonnes.append(HelperScreen::construireColonne(champColonne(it->first), *it->second,
                                                            {.width = 160, .textAlign = Qt::AlignLeft | Qt::AlignVCenter}));
    }
    return colonnes;
}

// The mapping must be the one given to colonnesApercu, as both derive the names of the cell fields
// from it.
QList<LigneGrille> TableauxImport::lignesApercu(const QList<LigneImport>& lignes, const MappingColonnes& mapping,
                                                const ConfigMappingEntite& config)
{
    const QStringList colonnes = colonnesMappees(mapping);
    // The field names are built once, at the same positions as `colonnes`: 100 rows of 10 columns
    // need 10 joined names instead of 1000.
    QStringList champs;
    for (const QString& colonne : colonnes)
        champs.append(champColonne(colonne));
    const QString creation = traduire(QStringLiteral("import.mode_creation"));
    const QString miseAJour = traduire(QStringLiteral("import.mode_maj"));
    QList<LigneGrille> resultat;
    // The type is spelled out because size() is a qsizetype and the limit an int, which qMin would
    // not deduce together. A list of 250 rows gives 100, a list of 30 gives 30.
    const qsizetype nombre = qMin<qsizetype>(lignes.size(), maxLignesApercu);
    resultat.reserve(nombre);
    const ValidationImport validationImport(mapping, config);
    for (qsizetype i = 0; i < nombre; ++i) {
        const LigneImport& ligne = lignes.at(i);
        const ResultatValidationLigne validation = validationImport.valider(ligne.donnees);
        const NiveauValidationImport n = niveau(validation);
        LigneGrille grille;
        // The index counts from 0 and the shown number from 1.
        grille.insert(champNumero, ligne.index + 1);
        grille.insert(champStatut, static_cast<int>(n));
        // An invalid row lists only its missing fields; its type errors are not shown until it
        // becomes valid.
        grille.insert(QStringLiteral("infobulle"),
                      n == NiveauValidationImport::invalide   ? lignesInfobulleImport(validation.champsManquants)
                      : n == NiveauValidationImport::remarques ? lignesInfobulleImport(validation.erreursType)
                                                               : QString());
        grille.insert(QStringLiteral("estMiseAJour"), ligne.estMiseAJour);
        grille.insert(champAction, ligne.estMiseAJour ? miseAJour : creation);
        for (qsizetype c = 0; c < colonnes.size(); ++c)
            grille.insert(champs.at(c), ligne.donnees.valeur(colonnes.at(c)));
        resultat.append(grille);
    }
    return resultat;
}

// Status and message come from the grid row, the other columns from `lignes` through their
// `lecture`, which takes the row's position.
QList<ColonneGrille> TableauxImport::colonnesImport(const QList<LigneImport>& lignes, const MappingColonnes& mapping,
                                                    AnimationStatutImport* animation)
{
    QList<ColonneGrille> colonnes;
    ColonneGrille numero = HelperScreen::construireColonne(champNumero, QStringLiteral("#"), {.width = 60});
    // The reader holds its own shared copy of the list, so it may outlive the caller's, and
    // changes made to the caller's list afterwards do not reach it.
    numero.lecture = [lignes](int rangee) -> QVariant {
        return rangee < 0 || rangee >= lignes.size() ? QVariant() : QVariant(lignes.at(rangee).index + 1);
    };
    colonnes.append(std::move(numero));
    RenduCellule statut;
    // The painter may outlive the animation: the QPointer then turns null and the arc is drawn
    // still, at angle 0.
    QPointer<AnimationStatutImport> source(animation);
    statut.peindre = [source](QPainter& peintre, const ContexteCellule& contexte) {
        switch (static_cast<StatutImportLigne>(contexte.valeur.toInt())) {
        case StatutImportLigne::enAttente:
            peindreIconeImport(peintre, contexte.zone, Pictogramme::sablier, grisImport);
            break;
        case StatutImportLigne::enCours: {
            // Taking 3 pixels off each side leaves a square of 14, which keeps the thick pen and
            // its round ends within the 20 pixels of the other icons.
            const QRect zone = zoneIconeImport(contexte.zone).adjusted(3, 3, -3, -3);
            // The pen and the antialiasing are set on a painter that is not ours, so they are put
            // back after the arc.
            peintre.save();
            peintre.setRenderHint(QPainter::Antialiasing);
            peintre.setPen(QPen(bleuImport, 2.5, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arcs in sixteenths of a degree, anticlockwise. The minus sign makes the
            // arc turn clockwise: an angle of 90 starts it at -1440. The span of 4320 is three
            // quarters of a circle.
            peintre.drawArc(zone, -(source ? source->angle() : 0) * 16, 270 * 16);
            peintre.restore();
            break;
        }
        case StatutImportLigne::succes:
            peindreIconeImport(peintre, contexte.zone, Pictogramme::succes, vertImport);
            break;
        case StatutImportLigne::avertissement:
            peindreIconeImport(peintre, contexte.zone, Pictogramme::avertissement, orangeImport);
            break;
        case StatutImportLigne::erreur:
            peindreIconeImport(peintre, contexte.zone, Pictogramme::erreur, rougeImport);
            break;
        }
    };
    statut.sourceRedessin = animation;
    colonnes.append(HelperScreen::construireColonne(champStatut, traduire(QStringLiteral("commun.colonnes.statut")),
                                                    {.width = 90, .renderer = statut}));
    for (auto it = mapping.begin(); it != mapping.end(); ++it) {
        if (!it->second)
            continue;
        ColonneGrille colonne = HelperScreen::construireColonne(
            champColonne(it->first), *it->second, {.width = 160, .textAlign = Qt::AlignLeft | Qt::AlignVCenter});
        // Each column gets its own reader, hence its own remembered place, while all of them share
        // one list.
        colonne.lecture = lectureCelluleImport(lignes, it->first);
        colonnes.append(std::move(colonne));
    }
    RenduCellule message;
    message.peindre = [](QPainter& peintre, const ContexteCellule& contexte) {
        // The colour follows the row's status, not the text. Every status but error and warning
        // gives grey, so "created" and "updated" stay discreet.
        const auto s = static_cast<StatutImportLigne>(contexte.ligne.value(champStatut).toInt());
        const QColor couleur = s == StatutImportLigne::erreur           ? rougeImport
                               : s == StatutImportLigne::avertissement ? orangeImport
                                                                       : grisImport;
        peindreTexteImport(peintre, contexte, contexte.valeur.toString(), couleur, false);
    };
    // The cell cuts a long message with an ellipsis; the tooltip gives it whole, escaped so that a
    // "<" in an error is shown as it is.
    colonnes.append(HelperScreen::construireColonne(
        champMessage, traduire(QStringLiteral("commun.colonnes.message")),
        {.width = 320, .textAlign = Qt::AlignLeft | Qt::AlignVCenter, .renderer = message,
         .tooltip = [](const LigneGrille& ligne) { return ligne.value(champMessage).toString().toHtmlEscaped(); }}));
    return colonnes;
}

QList<LigneGrille> TableauxImport::lignesImport(const QList<LigneImport>& lignes)
{
    // All the rows share these names and are filled by position: 0 is the status and 1 the
    // message. Changing the order here means changing the definirA calls below.
    const auto noms = ChampsLigne::creer({champStatut, champMessage});
    QList<LigneGrille> resultat;
    resultat.reserve(lignes.size());
    for (const LigneImport& ligne : lignes) {
        LigneGrille grille(noms);
        if (ligne.statut != StatutImportLigne::enAttente)
            grille.definirA(0, static_cast<int>(ligne.statut));
        // An empty message is not stored, so the field stays unset.
        if (QString texte = message(ligne); !texte.isEmpty())
            grille.definirA(1, std::move(texte));
        resultat.append(std::move(grille));
    }
    return resultat;
}

// An error hides a warning, and a warning hides the creation or update text. A row with the
// warning status but no warning text still says whether it was created or updated. A waiting or
// running row with neither text gives an empty message.
QString TableauxImport::message(const LigneImport& ligne)
{
    if (ligne.erreur)
        return *ligne.erreur;
    if (ligne.avertissement)
        return *ligne.avertissement;
    if (ligne.statut == StatutImportLigne::succes || ligne.statut == StatutImportLigne::avertissement)
        return traduire(ligne.estMiseAJour ? QStringLiteral("import.statut_ligne.mis_a_jour")
                                           : QStringLiteral("import.statut_ligne.cree"));
    return {};
}

std::optional<QColor> TableauxImport::couleurStatut(StatutImportLigne statut)
{
    switch (statut) {
    case StatutImportLigne::enAttente:
        return std::nullopt;
    case StatutImportLigne::enCours:
        return fondBleuImport;
    case StatutImportLigne::succes:
        return fondVertImport;
    case StatutImportLigne::avertissement:
        return fondOrangeImport;
    case StatutImportLigne::erreur:
        return fondRougeImport;
    }
    // Reached only by a value outside the enum, which is possible because couleurImport casts a
    // plain integer.
    return std::nullopt;
}

// A valid row keeps the grid's own background, whereas the import table paints its successes
// green.
std::optional<QColor> TableauxImport::couleurApercu(const LigneGrille& ligne)
{
    switch (static_cast<NiveauValidationImport>(ligne.value(champStatut).toInt())) {
    case NiveauValidationImport::invalide:
        return fondRougeImport;
    case NiveauValidationImport::remarques:
        return fondOrangeImport;
    case NiveauValidationImport::valide:
        break;
    }
    return std::nullopt;
}

// Only for rows made by lignesImport: the preview stores another enum under the same champStatut,
// and its integers would be taken for import statuses.
std::optional<QColor> TableauxImport::couleurImport(const LigneGrille& ligne)
{
    return couleurStatut(static_cast<StatutImportLigne>(ligne.value(champStatut).toInt()));
}
