/*
 * Links journal entries to grid cells through text keys, and defines how marked cells look. An
 * entry is expanded into one or more keys, and the extraction functions gather those of the
 * entries in a given state into a set. On the grid side, the two wrapper functions attach to a
 * column's options the marks source and a function giving the key of a row. A lookup works on the
 * key's text, so both sides must build it in the same format.
 */
#include "presentation/widgets/helper_screen.h"

#include "entites/journal_modification.h"
#include "presentation/widgets/grille/colonne_grille.h"
#include "presentation/widgets/grille/marques_cellules.h"
#include "presentation/widgets/grille/modele_grille.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const QColor couleurMarqueEnValidation(0xFF, 0x98, 0x00);
const QColor couleurMarqueErreur(0xF4, 0x43, 0x36);

// Collects the keys of the entries whose status passes the predicate. Several entries on one cell
// collapse into a single key, and the reserved size is only a starting estimate since an entry can
// yield more than one.
template <typename Garder>
QSet<QString> extraireClesCellules(const QList<JournalModification>& entrees, Garder garder)
{
    QSet<QString> cles;
    cles.reserve(entrees.size());
    for (const JournalModification& entree : entrees) {
        if (!garder(entree.statut))
            continue;
        for (const QString& cle : HelperScreen::clesCellulesEntree(entree))
            cles.insert(cle);
    }
    return cles;
}

} // namespace

// Joins the parts with underscores: for id 12 and field "prix" the key is the type name followed
// by "_12_prix", and with idDeclinaison 5 it is the type name followed by "_12_5_prix".
QString HelperScreen::genererCleCellule(TypeEntite type, qint64 idEntite, const QString& champ,
                                        std::optional<qint64> idDeclinaison)
{
    // One block for the key: a grid's marks index makes one per marked cell.
    const QString nom = nomValeur(type);
    const QString id = QString::number(idEntite);
    const QString declinaison = idDeclinaison ? QString::number(*idDeclinaison) : QString();
    QString cle;
    // The 3 covers the underscores of the longest form; without idDeclinaison only two are
    // written.
    cle.reserve(nom.size() + id.size() + declinaison.size() + champ.size() + 3);
    cle += nom;
    cle += QLatin1Char('_');
    cle += id;
    cle += QLatin1Char('_');
    // Tests the presence of the id, not its value, so an id of 0 is still written into the key.
    if (idDeclinaison) {
        cle += declinaison;
        cle += QLatin1Char('_');
    }
    cle += champ;
    return cle;
}

QStringList HelperScreen::clesCellulesEntree(const JournalModification& entree)
{
    // One edit of a category journals its changed fields as one entry ("description,
    // metaTitre"): each field is a cell of its own.
    if (entree.typeEntite == TypeEntite::categorie && entree.champModifie.contains(QStringLiteral(", "))) {
        // "description, metaTitre" gives two keys on the same entity. Empty parts are skipped, so
        // a trailing separator adds no key with an empty field.
        QStringList cles;
        for (const QString& champ : entree.champModifie.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            cles.append(genererCleCellule(entree.typeEntite, entree.idEntite, champ));
        return cles;
    }
    QStringList cles{genererCleCellule(entree.typeEntite, entree.idEntite, entree.champModifie)};
    // Such an entry yields both forms, with and without idDeclinaison, so rows keyed either way
    // find the mark.
    if (entree.idDeclinaison)
        cles.append(genererCleCellule(entree.typeEntite, entree.idEntite, entree.champModifie, entree.idDeclinaison));
    return cles;
}

// An entry counts as pending both while it waits and while it is being processed.
QSet<QString> HelperScreen::extraireCellulesEnValidation(const QList<JournalModification>& entrees)
{
    return extraireClesCellules(entrees, [](StatutSynchronisation statut) {
        return statut == StatutSynchronisation::enAttente || statut == StatutSynchronisation::enCours;
    });
}

QSet<QString> HelperScreen::extraireCellulesEnErreur(const QList<JournalModification>& entrees)
{
    return extraireClesCellules(entrees, [](StatutSynchronisation statut) { return statut == StatutSynchronisation::echec; });
}

// The constant is copied twice to get two strengths of one orange: alpha 20 of 255 for the fill,
// about 8%, and 100 for the border, about 39%.
DecorationCellule HelperScreen::decorationCelluleEnValidation()
{
    QColor fond = couleurMarqueEnValidation;
    fond.setAlpha(20);
    QColor bordure = couleurMarqueEnValidation;
    bordure.setAlpha(100);
    return {fond, bordure, 1.5};
}

// Unlike the pending decoration, the border keeps the full colour; only the fill is made
// translucent, at about 10%.
DecorationCellule HelperScreen::decorationCelluleErreur()
{
    QColor fond = couleurMarqueErreur;
    fond.setAlpha(25);
    return {fond, couleurMarqueErreur, 1.5};
}

// A cell can be in both states through different entries, for instance a failed one followed by a
// new attempt. Pending is tested first and hides the error; with neither, there is no decoration.
std::optional<DecorationCellule> HelperScreen::decorationCelluleCombinee(bool enErreur, bool enValidation)
{
    if (enValidation)
        return decorationCelluleEnValidation();
    if (enErreur)
        return decorationCelluleErreur();
    return std::nullopt;
}

// Replaces only the marking; a renderer already present in the options is kept.
OptionsColonne HelperScreen::wrapperCelluleCombinee(OptionsColonne options, MarquesCellules* marques,
                                                    std::function<QString(const LigneGrille&)> cle,
                                                    bool appliquerDecoration)
{
    options.marquage = MarquageCellule{marques, std::move(cle), appliquerDecoration, false};
    return options;
}

OptionsColonne HelperScreen::wrapperCelluleAvecValeur(OptionsColonne options, MarquesCellules* marques,
                                                      std::function<QString(const LigneGrille&)> cle, bool estCliquable,
                                                      std::function<void(const LigneGrille&)> onClicSimple,
                                                      std::optional<int> taillePolice)
{
    // The key function is copied here because the paint lambda below needs it too.
    options.marquage = MarquageCellule{marques, cle, true, true};
    options.padding = 8;
    // A cell declared clickable without a handler is treated as not clickable, and without a font
    // size either the options go back with no renderer added.
    const bool cliquable = estCliquable && onClicSimple;
    if (!cliquable && !taillePolice)
        return options;
    // The text drawn here, with the pending value, since the cell reacts to clicks or has a
    // style of its own.
    RenduCellule rendu;
    // The lambda may outlive the marks object. The guarded pointer then reads as null and the cell
    // falls back to its own value.
    QPointer<MarquesCellules> source(marques);
    const int taille = taillePolice.value_or(13);
    rendu.peindre = [source, cle, taille](QPainter& peintre, const ContexteCellule& contexte) {
        QString texte = ModeleGrille::texteValeur(contexte.valeur);
        if (source && cle) {
            const QString cleLigne = cle(contexte.ligne);
            if (source->estEnValidation(cleLigne)) {
                // A pending cell may have no stored value, in which case the text of the cell's
                // current value stays.
                if (const std::optional<QString> enAttente = source->valeurEnAttente(cleLigne))
                    texte = *enAttente;
            }
        }
        QFont police = peintre.font();
        police.setPixelSize(taille);
        peintre.setFont(police);
        // Having a renderer brings the column margin to 0 in construireColonne, so the 8 pixels
        // are applied here: an area 100 wide leaves 84 for the text before it is elided.
        const QRect zone = contexte.zone.adjusted(8, 0, -8, 0);
        peintre.drawText(zone, static_cast<int>(contexte.alignement | Qt::AlignVCenter),
                         QFontMetrics(police).elidedText(texte, Qt::ElideRight, zone.width()));
    };
    if (cliquable)
        rendu.surClic = std::move(onClicSimple);
    options.renderer = std::move(rendu);
    return options;
}
