/*
 * Reads the journal of changes through ServiceJournal and shows it as rows of a read-only grid,
 * under chips that filter by entity kind and by pending synchronisation. A load fills _toutes,
 * makes the chips from the kinds found there and applies the filters, which derive _filtrees and
 * the grid's rows; _reconstruire then picks the page to show: loading, error, empty, grid or no
 * result. Changing a filter repeats the derivation without reading the journal again. Loading and
 * clearing are coroutines that may outlive the screen, so they test a QPointer before touching it
 * after a wait.
 */
#include "presentation/screens/journal_modifications_screen.h"

#include "config/exceptions.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/affichage_journal.h"
#include "presentation/widgets/data_display/widget_item_modification.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/gestionnaire_touches_application.h"
#include "presentation/widgets/grille/grille_donnees.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/utils/helper_texte.h"
#include "services/utils/service_debug.h"
#include "services/utils/service_journal.h"

#include <QApplication>
#include <algorithm>
#include <bit>
#include <cmath>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTableView>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor bleuJournal(0x21, 0x96, 0xF3);
const QColor rougeJournal(0xF4, 0x43, 0x36);
const QColor orangeJournal(0xFF, 0x98, 0x00);
const QColor vertJournal(0x4C, 0xAF, 0x50);
const QColor fondNonSyncJournal(0xFF, 0xF3, 0xE0);

// Fields a row carries beside its cells, for the tooltips.
const QString champDateJournal = QStringLiteral("date_modification");
const QString champAncienneBruteJournal = QStringLiteral("ancienne_valeur_brute");
const QString champNouvelleBruteJournal = QStringLiteral("nouvelle_valeur_brute");

// An absent value and an empty one both become a null QVariant, which infobulleValeurJournal shows
// as "-", the same mark the cell carries.
QVariant valeurBruteJournal(const std::optional<QString>& valeur)
{
    return valeur && !valeur->isEmpty() ? QVariant(*valeur) : QVariant();
}

// A value that is a number ("9.5", "-3", "9,5" as French shows it) sorts by its amount, ahead
// of the texts: as texts, "10" would come before "9.5".
QString cleTriValeurJournal(const QString& texte)
{
    // The default QLocale decides the decimal sign. Group separators are rejected, so "1,234"
    // under an English locale is not read as 1234 but stays a text. Infinite and NaN results count
    // as texts too. The leading '0' or '1' of the key is what puts the numbers before the texts.
    bool nombre = false;
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    double montant = locale.toDouble(texte.trimmed(), &nombre);
    if (!nombre || !std::isfinite(montant))
        return QLatin1Char('1') + texte;
    if (montant == 0)
        montant = 0; // -0 sorts as 0
    // The double's bits, turned so that their hex text sorts as the amounts do.
    quint64 bits = std::bit_cast<quint64>(montant);
    // A negative has all its bits flipped, so that a larger magnitude sorts lower; any other
    // amount gets its top bit set, which puts it after the negatives. For instance -2 gives
    // 3fffffffffffffff, -1 gives 400fffffffffffff and 1 gives bff0000000000000, in that order as
    // texts.
    bits = (bits >> 63) != 0 ? ~bits : bits | (quint64(1) << 63);
    // The hex text is padded with zeros to 16 digits: with a fixed width, comparing character by
    // character gives the same order as comparing the numbers.
    return QLatin1Char('0') + QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0'));
}

// The raw value is escaped, so tags it holds are read as written instead of being rendered. The
// surrounding paragraph makes Qt treat the tooltip as rich text, which lets a long value wrap.
QString infobulleValeurJournal(const QVariant& brute)
{
    const QString texte = brute.isNull() ? QStringLiteral("-") : brute.toString();
    return QStringLiteral("<p>%1</p>").arg(texte.toHtmlEscaped());
}

// A value cell: its text on at most two lines, the second one ending with an ellipsis when
// the text goes on.
void peindreValeurJournal(QPainter& peintre, const ContexteCellule& contexte)
{
    // Margins of 8 pixels at the sides and 4 above and below; the wrapping, the ellipsis and the
    // vertical centring below work within what is left.
    const QRect zone = contexte.zone.adjusted(8, 4, -8, -4);
    QFont police = peintre.font();
    police.setPixelSize(13);
    const QFontMetrics metriques(police);
    const QString texte = contexte.valeur.toString();
    QTextLayout mise(texte, police);
    mise.beginLayout();
    QStringList lignes;
    // QTextLayout finds where the lines break, and the pieces are then drawn by hand. The loop
    // ends after two lines, or earlier when createLine has no text left to place.
    while (lignes.size() < 2) {
        QTextLine ligne = mise.createLine();
        if (!ligne.isValid())
            break;
        ligne.setLineWidth(zone.width());
        const QString morceau = texte.mid(ligne.textStart(), ligne.textLength());
        // The ellipsis is computed on the whole rest of the text, not on the piece that fits the
        // second line: the piece alone fits the width and would come back without an ellipsis,
        // hiding that the text goes on.
        if (lignes.size() == 1 && ligne.textStart() + ligne.textLength() < texte.size())
            lignes.append(metriques.elidedText(texte.mid(ligne.textStart()), Qt::ElideRight, zone.width()));
        else
            lignes.append(morceau.trimmed());
    }
    mise.endLayout();
    peintre.setFont(police);
    peintre.setPen(QApplication::palette().color(QPalette::Text));
    // The lines are centred as one block. With a zone 40 pixels high and a line spacing of 16, two
    // lines take 32 and start 4 pixels below the top, while a single line starts 12 below it.
    const int hauteur = metriques.lineSpacing() * static_cast<int>(lignes.size());
    int y = zone.top() + (zone.height() - hauteur) / 2;
    for (const QString& ligne : lignes) {
        peintre.drawText(QRect(zone.left(), y, zone.width(), metriques.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, ligne);
        y += metriques.lineSpacing();
    }
}

// Draws the flag as a 20 pixel icon in the middle of the cell, whatever the cell's size: green
// success when synchronised, orange waiting otherwise. A value that does not convert to true
// counts as not synchronised, as it does in couleurLigne.
void peindreSynchroniseJournal(QPainter& peintre, const ContexteCellule& contexte)
{
    const bool synchronise = contexte.valeur.toBool();
    const QIcon icone = synchronise ? Pictogrammes::icone(Pictogramme::succes, vertJournal)
                                    : Pictogrammes::icone(Pictogramme::enAttente, orangeJournal);
    QRect carre(0, 0, 20, 20);
    carre.moveCenter(contexte.zone.center());
    icone.paint(&peintre, carre);
}

// A single arg call fills each %1 of the sheet, since QString::arg replaces every occurrence of
// the lowest marker. Focus is marked differently in the two states: a chosen chip is already
// filled, so it gets a dark border, while the other gets a tinted background and a thicker border.
QString styleChipJournal(const QColor& couleur, bool choisie)
{
    if (choisie)
        return QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border: 1px solid %1;"
                              " border-radius: 14px; padding: 4px 12px; }"
                              " QPushButton:focus { border: 2px solid #0D47A1; }")
            .arg(couleur.name());
    return QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 14px;"
                          " padding: 4px 12px; } QPushButton:focus { background: rgba(0,0,0,0.06); border-width: 2px; }")
        .arg(couleur.name());
}

QString libelleChipJournal(const QString& texte, qsizetype nombre)
{
    return texte + QStringLiteral(" (") + QString::number(nombre) + QLatin1Char(')');
}

} // namespace

JournalModificationsScreen::JournalModificationsScreen(QWidget* parent)
    : QWidget(parent),
      _serviceJournal(obtenirInstance<ServiceJournal>()),
      _serviceDebug(obtenirInstance<ServiceDebug>())
{
    // The widgets are built in the order in which later steps need them. _reconstruireChips and
    // _reconstruire use the clear button, both stacks, the chip for unsynchronised entries and the
    // grid, so these must exist before the calls at the end.
    setObjectName(QStringLiteral("journalModifications"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 8, 12, 12);
    colonne->addWidget(_construireBarreTitre());

    // Each stack is in place before its pages go in: a page shown by a stack that has no parent
    // yet would open as a window of its own for a moment and take the activation.
    _corps = new QStackedLayout;
    colonne->addLayout(_corps, 1);
    _vueChargement = new QWidget;
    auto* centre = new QVBoxLayout(_vueChargement);
    centre->addWidget(new IndicateurRotatif(bleuJournal, 40, 4), 0, Qt::AlignCenter);
    _corps->addWidget(_vueChargement);

    _vueContenu = new QWidget;
    _corps->addWidget(_vueContenu);
    auto* contenu = new QVBoxLayout(_vueContenu);
    contenu->setContentsMargins(0, 0, 0, 0);
    auto* barreFiltres = new QHBoxLayout;
    auto* defilement = new QScrollArea;
    defilement->setObjectName(QStringLiteral("defilementChipsJournal"));
    // The chips' widget fills the area when there is room and keeps its own width otherwise, so
    // many kinds scroll sideways within the fixed height. The area itself takes no focus, which
    // lets Tab go straight from chip to chip.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setFocusPolicy(Qt::NoFocus);
    defilement->setFixedHeight(44);
    auto* chips = new QWidget;
    _ligneChips = new QHBoxLayout(chips);
    _ligneChips->setContentsMargins(0, 4, 0, 4);
    // This stretch stays the last item of the row: _reconstruireChips inserts the chips before it,
    // which keeps them packed on the left.
    _ligneChips->addStretch(1);
    defilement->setWidget(chips);
    barreFiltres->addWidget(defilement, 1);
    _chipNonSync = new QPushButton;
    _chipNonSync->setObjectName(QStringLiteral("chipNonSynchronise"));
    _chipNonSync->setFocusPolicy(Qt::StrongFocus);
    // This chip works as a switch, independent of the kind chosen: with both filters on, an entry
    // has to pass both.
    connect(_chipNonSync, &QPushButton::clicked, this, [this] {
        _filtreNonSync = !_filtreNonSync;
        _appliquerFiltres();
    });
    barreFiltres->addWidget(_chipNonSync);
    contenu->addLayout(barreFiltres);

    _resultats = new QStackedLayout;
    contenu->addLayout(_resultats, 1);
    _vueVide = new WidgetEtatVide(Pictogramme::historique,
                                  TexteEtatVide::cle(QStringLiteral("journal_modifications.aucune_modification")),
                                  TexteEtatVide::cle(QStringLiteral("journal_modifications.aucune_modification_message")));
    _vueVide->setObjectName(QStringLiteral("journalVide"));
    _resultats->addWidget(_vueVide);
    OptionsDataGrid options;
    // The grid's own filtering is off because the chips above do that work: _appliquerFiltres
    // hands the grid rows that are already filtered.
    options.allowFiltering = false;
    options.evenements.rowColorCallback = &JournalModificationsScreen::couleurLigne;
    _grille = HelperScreen::construireDataGridComplet(false, construireColonnes(), 1, {}, std::move(options));
    _resultats->addWidget(_grille);
    // The action on the page without results drops both filters at once, so applying them again
    // brings back the whole list.
    _vueAucunResultat = WidgetEtatVide::aucunResultat([this] {
        _filtreType.reset();
        _filtreNonSync = false;
        _appliquerFiltres();
    });
    _vueAucunResultat->setObjectName(QStringLiteral("journalAucunResultat"));
    _resultats->addWidget(_vueAucunResultat);

    // The handler is registered with the application's key manager rather than on this widget, so
    // Escape reaches _gererTouches even when a child has the focus. The id is kept for the
    // destructor.
    _idTouches = GestionnaireTouchesApplication::ajouter([this](QKeyEvent* e) { return _gererTouches(e); });
    _reconstruireChips();
    // Shows the loading page at once, as _chargement starts true. The load comes last because a
    // QCoro task runs up to its first suspension within the call, and that part already rebuilds
    // the screen.
    _reconstruire();
    demarrerDetache(_chargerModifications());
}

JournalModificationsScreen::~JournalModificationsScreen()
{
    // The registered handler captures this. Left in place, it would be called on a destroyed
    // screen at a later key press.
    GestionnaireTouchesApplication::retirer(_idTouches);
}

// Besides building the bar, this sets _boutonVider, which _reconstruire enables or disables and
// from which _reconstruireChips starts the tab order. It therefore has to run before both of them.
QWidget* JournalModificationsScreen::_construireBarreTitre()
{
    auto* barre = new QWidget;
    auto* ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(0, 0, 0, 4);
    ligne->addWidget(NavigateurPages::construireBoutonRetour());
    auto* titre = new QLabel(traduire(QStringLiteral("journal_modifications.titre")));
    QFont police = titre->font();
    police.setPointSizeF(police.pointSizeF() * 1.4);
    police.setBold(true);
    titre->setFont(police);
    ligne->addWidget(titre);
    ligne->addStretch(1);
    auto* vider = new QPushButton(Pictogrammes::icone(Pictogramme::toutEffacer, rougeJournal),
                                  traduire(QStringLiteral("journal_modifications.vider_journal")));
    vider->setObjectName(QStringLiteral("boutonViderJournal"));
    vider->setToolTip(traduire(QStringLiteral("journal_modifications.tooltip_vider")));
    vider->setFocusPolicy(Qt::StrongFocus);
    vider->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 4px;"
                                        " padding: 6px 12px; background: white; }"
                                        " QPushButton:hover, QPushButton:focus { background: #FFEBEE; }"
                                        " QPushButton:disabled { color: #9E9E9E; border-color: #BDBDBD; }")
                             .arg(rougeJournal.name()));
    connect(vider, &QPushButton::clicked, this, [this] { demarrerDetache(_viderJournal()); });
    ligne->addWidget(vider);
    _boutonVider = vider;
    return barre;
}

QList<ColonneGrille> JournalModificationsScreen::construireColonnes()
{
    // Applies what the columns have in common over the options passed in: width, minimum width,
    // read-only and no filter of their own. A tooltip, renderer or sort key set by the caller is
    // kept.
    const auto colonne = [](const char* champ, const char* titre, int largeur, int minimum, OptionsColonne options = {}) {
        options.width = largeur;
        options.minimumWidth = minimum;
        options.readOnly = true;
        options.allowFiltering = false;
        return HelperScreen::construireColonne(QLatin1String(champ), traduire(QLatin1String(titre)), std::move(options));
    };
    OptionsColonne date;
    // The cell only tells the age of the change, so the tooltip gives the exact moment, converted
    // to local time and down to the second.
    date.tooltip = [](const LigneGrille& ligne) {
        return ligne.value(champDateJournal).value<DateHeure>().versLocale().versQDateTime().toString(
            QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    };
    // The cell reads "2 h ago", which does not sort as time goes: the entry's instant does.
    date.sortKey = [](const LigneGrille& ligne) {
        return QVariant::fromValue<qint64>(
            ligne.value(champDateJournal).value<DateHeure>().microsecondesDepuisEpoque());
    };
    // The tooltip reads the raw field, so it shows the value uncut and with its tags, while the
    // sort key reads the displayed text, which already has the interface's decimal sign that
    // cleTriValeurJournal expects. A "-" is not a number and sorts among the texts. The field
    // names are captured by value because the lambdas outlive this function.
    const auto valeur = [](QString champ, QString champBrut) {
        OptionsColonne options;
        options.textAlign = Qt::AlignLeft | Qt::AlignVCenter;
        options.renderer = RenduCellule{.peindre = peindreValeurJournal};
        options.tooltip = [champBrut](const LigneGrille& ligne) { return infobulleValeurJournal(ligne.value(champBrut)); };
        options.sortKey = [champ](const LigneGrille& ligne) {
            return QVariant(cleTriValeurJournal(ligne.value(champ).toString()));
        };
        return options;
    };
    OptionsColonne synchronise;
    synchronise.renderer = RenduCellule{.peindre = peindreSynchroniseJournal};
    // Wide enough for the longest kind name of the interface language ("Valeurs de
    // caractéristiques"), margins included.
    const QFontMetrics metriques(QApplication::font());
    // 130 is the least width. A kind name 150 pixels wide raises it to 170, that is 150 plus two
    // margins of 8 and 4 to spare, while a name of 100 pixels leaves it at 130.
    int largeurType = 130;
    for (const TypeEntite type : valeursEnum<TypeEntite>())
        largeurType = std::max(largeurType, metriques.horizontalAdvance(libelle(type)) + 2 * 8 + 4);
    // The first argument of each column is the field the grid reads in a row. It has to match a
    // name in the list that _convertirModificationsEnRows gives to ChampsLigne, so rename a field
    // in both places.
    return {
        colonne("date", "commun.colonnes.date", 140, 100, std::move(date)),
        colonne("type_entite", "commun.colonnes.type", largeurType, 100),
        colonne("nom_entite", "commun.colonnes.entite", 220, 150),
        colonne("champ_modifie", "commun.colonnes.champ", 150, 120),
        colonne("ancienne_valeur", "commun.colonnes.ancienne_valeur", 240, 150,
                valeur(QStringLiteral("ancienne_valeur"), champAncienneBruteJournal)),
        colonne("nouvelle_valeur", "commun.colonnes.nouvelle_valeur", 240, 150,
                valeur(QStringLiteral("nouvelle_valeur"), champNouvelleBruteJournal)),
        colonne("methode", "commun.colonnes.methode", 100, 80),
        colonne("serveur", "commun.colonnes.serveur", 130, 100),
        colonne("synchronise", "commun.colonnes.synchronise", 100, 80, std::move(synchronise)),
    };
}

// The flag is read from the row and not from the screen's lists, so this can be static, serve as
// the grid's callback and stay right after a sort. No colour is returned for a synchronised row.
std::optional<QColor> JournalModificationsScreen::couleurLigne(const LigneGrille& ligne)
{
    if (!ligne.value(QStringLiteral("synchronise")).toBool())
        return fondNonSyncJournal;
    return std::nullopt;
}

QList<LigneGrille> JournalModificationsScreen::_convertirModificationsEnRows(
    const QList<JournalModification>& modifications)
{
    const QString local = traduire(QStringLiteral("journal_modifications.local"));
    // A journal holds few distinct fields and methods: each label is looked up once and shared
    // by its rows.
    QHash<QString, QString> libellesChamps;
    QHash<int, QString> libellesMethodes;
    // The enumerators are positions in the list of names below, and definirA writes by position:
    // synchronise is 8 and "synchronise" is the ninth name. Adding or moving a field means
    // changing both lists alike, or values land in the wrong column.
    enum Champ { date, typeEntite, nomEntite, champModifie, ancienne, nouvelle, methode, serveur, synchronise,
                 dateBrute, ancienneBrute, nouvelleBrute };
    const auto champs = ChampsLigne::creer({QStringLiteral("date"), QStringLiteral("type_entite"),
                                            QStringLiteral("nom_entite"), QStringLiteral("champ_modifie"),
                                            QStringLiteral("ancienne_valeur"), QStringLiteral("nouvelle_valeur"),
                                            QStringLiteral("methode"), QStringLiteral("serveur"),
                                            QStringLiteral("synchronise"), champDateJournal, champAncienneBruteJournal,
                                            champNouvelleBruteJournal});
    QList<LigneGrille> lignes;
    lignes.reserve(modifications.size());
    for (const JournalModification& e : modifications) {
        LigneGrille ligne(champs);
        // The relative text is computed once, when the row is made, so it does not advance while
        // the grid stays open. Loading again or changing a filter makes the rows anew and
        // refreshes it.
        ligne.definirA(date, formaterDateRelative(e.dateModification));
        ligne.definirA(typeEntite, libelle(e.typeEntite));
        ligne.definirA(nomEntite, e.nomEntite);
        auto libelleChamp = libellesChamps.constFind(e.champModifie);
        if (libelleChamp == libellesChamps.constEnd())
            libelleChamp = libellesChamps.insert(e.champModifie, AffichageJournal::libelleChamp(e.champModifie));
        ligne.definirA(champModifie, *libelleChamp);
        ligne.definirA(ancienne, _nettoyerEtTronquer(e.ancienneValeur));
        ligne.definirA(nouvelle, _nettoyerEtTronquer(e.nouvelleValeur));
        // Entries without a method share the key -1 in the cache of labels.
        const int idMethode = e.methodeSynchronisation ? static_cast<int>(*e.methodeSynchronisation) : -1;
        auto libelleMethode = libellesMethodes.constFind(idMethode);
        if (libelleMethode == libellesMethodes.constEnd())
            libelleMethode = libellesMethodes.insert(idMethode, _obtenirLibelleMethodeCourt(e.methodeSynchronisation));
        ligne.definirA(methode, *libelleMethode);
        // An entry without a server reads as local. When boutiqueQuittee is set, the label made
        // from the shop's name follows after a dot, as in "server · label".
        ligne.definirA(serveur, e.boutiqueQuittee ? e.serveur.value_or(local) + QStringLiteral(" · ")
                                                        + AffichageJournal::boutiqueRetenue(e.libelleBoutique)
                                                  : e.serveur.value_or(local));
        ligne.definirA(synchronise, e.synchronise);
        // The date is stored a second time as a DateHeure, since the date column's tooltip and
        // sort key need the instant and not the relative text.
        ligne.definirA(dateBrute, QVariant::fromValue(e.dateModification));
        ligne.definirA(ancienneBrute, valeurBruteJournal(e.ancienneValeur));
        ligne.definirA(nouvelleBrute, valeurBruteJournal(e.nouvelleValeur));
        lignes.append(std::move(ligne));
    }
    return lignes;
}

QString JournalModificationsScreen::_nettoyerEtTronquer(const std::optional<QString>& valeur)
{
    if (!valeur || valeur->isEmpty())
        return QStringLiteral("-");
    // The tags go before the cut: otherwise markup would use up part of the 80 characters and the
    // cut could fall inside a tag. The locale comes last, on the text that will be shown.
    return AffichageJournal::valeurLocale(HelperTexte::tronquer(HelperTexte::nettoyerHtml(*valeur), 80));
}

QString JournalModificationsScreen::_obtenirLibelleMethodeCourt(std::optional<MethodeOperation> methode)
{
    if (!methode)
        return QStringLiteral("-");
    // The variants limited to one method share the label of that method, so the column tells only
    // which way the change went. A value outside these cases falls through to "-".
    switch (*methode) {
    case MethodeOperation::api:
    case MethodeOperation::apiSeul:
        return traduire(QStringLiteral("journal_modifications.methode_api"));
    case MethodeOperation::baseDonnees:
    case MethodeOperation::bddSeul:
        return traduire(QStringLiteral("journal_modifications.methode_bdd"));
    }
    return QStringLiteral("-");
}

// Chooses the visible page from the state alone, testing loading first, then error, then content.
// It makes no rows, so callers that changed _toutes or a filter go through _appliquerFiltres,
// which ends here.
void JournalModificationsScreen::_reconstruire()
{
    // Clearing has nothing to act on in a journal read empty; one that could not be read may
    // still hold entries.
    _boutonVider->setEnabled(!_chargement && (_erreur || !_toutes.isEmpty()));
    if (_chargement) {
        _corps->setCurrentWidget(_vueChargement);
        return;
    }
    if (_erreur) {
        auto* erreur = WidgetEtatVide::erreur(*_erreur, [this] { demarrerDetache(_chargerModifications()); });
        erreur->setObjectName(QStringLiteral("journalErreur"));
        // The error page is made again for each failure, as its text is given at construction, and
        // the former one leaves the stack. It is deleted later rather than at once, because the
        // retry that led here may have come from that very page.
        if (_vueErreur) {
            _corps->removeWidget(_vueErreur);
            _vueErreur->deleteLater();
        }
        _vueErreur = erreur;
        _corps->addWidget(_vueErreur);
        _corps->setCurrentWidget(_vueErreur);
        return;
    }
    _corps->setCurrentWidget(_vueContenu);
    _mettreAJourChips();
    // An empty journal has its own page even with a filter on. The page without results needs
    // entries in the journal, none left after filtering and at least one active filter, since its
    // action is to reset the filters.
    if (_toutes.isEmpty())
        _resultats->setCurrentWidget(_vueVide);
    else if (!_filtrees.isEmpty() || (!_filtreType && !_filtreNonSync))
        _resultats->setCurrentWidget(_grille);
    else
        _resultats->setCurrentWidget(_vueAucunResultat);
}

void JournalModificationsScreen::_reconstruireChips()
{
    // The count per kind, kinds in the order they first occur.
    QList<std::pair<TypeEntite, qsizetype>> comptes;
    // Counts in one pass, with a linear search among the few kinds. Entries of kinds A, B, A give
    // A with 2 and then B with 1, which is also the order of the chips.
    for (const JournalModification& e : std::as_const(_toutes)) {
        auto it = std::find_if(comptes.begin(), comptes.end(), [&e](const auto& c) { return c.first == e.typeEntite; });
        if (it == comptes.end())
            comptes.append({e.typeEntite, 1});
        else
            ++it->second;
    }
    // The chip that had the focus gets it back once the chips are made again.
    std::optional<std::optional<TypeEntite>> focus;
    for (const auto& [type, chip] : std::as_const(_chips)) {
        // The outer optional tells whether a chip had the focus at all, and the inner one which
        // chip it was: an empty inner value is the chip for all kinds, so the two cases cannot be
        // confused.
        if (chip->hasFocus())
            focus = type;
        _ligneChips->removeWidget(chip);
        // Out of the layout, the chip would still be painted at its old place until its deletion,
        // so it is hidden now. Deletion waits for the event loop in case the chip is still
        // handling an event.
        chip->hide();
        chip->deleteLater();
    }
    _chips.clear();
    const auto ajouter = [this](std::optional<TypeEntite> type, const QString& libelle) {
        auto* chip = new QPushButton(libelle);
        chip->setObjectName(type ? QStringLiteral("chipType_") + nomValeur(*type) : QStringLiteral("chipTousTypes"));
        chip->setFocusPolicy(Qt::StrongFocus);
        connect(chip, &QPushButton::clicked, this, [this, type] { _choisirType(type); });
        // The number of chips so far is the index of the next one, which places it after them and
        // before the stretch. The insertion must come before the append that raises that number.
        _ligneChips->insertWidget(static_cast<int>(_chips.size()), chip);
        _chips.append({type, chip});
    };
    ajouter(std::nullopt, libelleChipJournal(traduire(QStringLiteral("journal_modifications.tous_types")), _toutes.size()));
    for (const auto& [type, nombre] : std::as_const(comptes))
        ajouter(type, libelleChipJournal(libelle(type), nombre));
    // The focus goes back by kind, not by position. If the journal no longer holds that kind, no
    // chip matches and the focus is not restored.
    if (focus) {
        for (const auto& [type, chip] : std::as_const(_chips)) {
            if (type == *focus)
                chip->setFocus(Qt::OtherFocusReason);
        }
    }
    // Chips made after the grid still come before it when tabbing, in reading order.
    QWidget* precedent = _boutonVider;
    for (const auto& [type, chip] : std::as_const(_chips)) {
        // setTabOrder links two widgets at a time, so each call starts from the widget where the
        // previous one ended.
        setTabOrder(precedent, chip);
        precedent = chip;
    }
    setTabOrder(precedent, _chipNonSync);
    setTabOrder(_chipNonSync, _grille->vuePrincipale());
}

// Restyles the chips and updates the unsynchronised count without making chips again, so it is
// cheap enough for each filter change. Two empty optionals compare equal, so the chip for all
// kinds is drawn as chosen when no kind is. The count comes from _toutes and does not move with
// the filters.
void JournalModificationsScreen::_mettreAJourChips()
{
    for (const auto& [type, chip] : std::as_const(_chips))
        chip->setStyleSheet(styleChipJournal(bleuJournal, type == _filtreType));
    const auto nonSync = std::count_if(_toutes.cbegin(), _toutes.cend(),
                                       [](const JournalModification& e) { return !e.synchronise; });
    _chipNonSync->setText(libelleChipJournal(traduire(QStringLiteral("journal_modifications.non_synchronise")), nonSync));
    _chipNonSync->setStyleSheet(styleChipJournal(orangeJournal, _filtreNonSync));
}

void JournalModificationsScreen::_choisirType(std::optional<TypeEntite> type)
{
    // Choosing the kind already selected clears the filter. The chip for all kinds passes no
    // value, so it clears it in either case.
    _filtreType = type == _filtreType ? std::nullopt : type;
    _appliquerFiltres();
}

// Derives the visible list from _toutes, keeping its order, then gives the grid its rows before
// _reconstruire looks at _filtrees to choose the page. The filters outlive a reload, so a kind
// that has gone from the journal leads to the page without results.
void JournalModificationsScreen::_appliquerFiltres()
{
    QList<JournalModification> filtrees;
    for (const JournalModification& e : std::as_const(_toutes)) {
        if (_filtreType && e.typeEntite != *_filtreType)
            continue;
        if (_filtreNonSync && e.synchronise)
            continue;
        filtrees.append(e);
    }
    _filtrees = std::move(filtrees);
    _grille->definirLignes(_convertirModificationsEnRows(_filtrees));
    _reconstruire();
}

bool JournalModificationsScreen::_gererTouches(QKeyEvent* evenement)
{
    if (evenement->key() != Qt::Key_Escape || evenement->type() != QEvent::KeyPress)
        return false;
    // Closing is asked for only once: further presses before the screen is gone are still reported
    // as handled but do nothing. When no navigator closes the page, the widget closes itself.
    if (!_fermeture) {
        _fermeture = true;
        if (!NavigateurPages::fermer(this))
            close();
    }
    return true;
}

QCoro::Task<> JournalModificationsScreen::_chargerModifications()
{
    // The screen can be destroyed while the journal is being read. The guard then turns null, and
    // the local copies of the two services keep them alive for the rest of the coroutine, where
    // the members could no longer be read.
    QPointer<JournalModificationsScreen> garde(this);
    auto service = _serviceJournal;
    auto debug = _serviceDebug;
    _chargement = true;
    // Dropping the former error lets _reconstruire show the loading page during a retry instead of
    // the old message.
    _erreur.reset();
    _reconstruire();
    try {
        QList<JournalModification> modifications = co_await service->lireModifications();
        if (!garde)
            co_return;
        // The list and the flag are set before the two calls: the chips are counted from _toutes,
        // and _appliquerFiltres ends in _reconstruire, which would stay on the loading page while
        // _chargement is true.
        _toutes = std::move(modifications);
        _chargement = false;
        _reconstruireChips();
        _appliquerFiltres();
    } catch (const std::exception& e) {
        const QString texte = texteErreur(e);
        if (garde) {
            _erreur = traduire(QStringLiteral("erreurs.erreur_chargement"), {{QStringLiteral("details"), texte}});
            _chargement = false;
            _reconstruire();
        }
        // The failure is logged even when the screen has gone, through the local copy of the
        // service; only the display depends on the guard.
        debug->erreur(traduire(QStringLiteral("erreurs.erreur_chargement_journal")),
                      QStringLiteral("JournalModificationsScreen"), std::nullopt, texte);
    }
}

QCoro::Task<> JournalModificationsScreen::_viderJournal()
{
    QPointer<JournalModificationsScreen> garde(this);
    DemandeConfirmation demande{.titre = traduire(QStringLiteral("commun.confirmer_suppression")),
                                .texte = traduire(QStringLiteral("journal_modifications.confirmer_vidage")),
                                .libelleRefus = traduire(QStringLiteral("commun.annuler")),
                                .libelleConfirmation = traduire(QStringLiteral("commun.vider")),
                                .couleurConfirmation = rougeJournal};
    auto question = DialogConfirmation::demander(this, std::move(demande));
    const bool confirme = co_await std::move(question);
    // Stops on a refusal, and also when the screen was destroyed while the question was open.
    if (!confirme || !garde)
        co_return;
    auto service = _serviceJournal;
    try {
        co_await service->viderJournal();
    } catch (const std::exception& e) {
        // A failed clearing leaves the page as it was: the entries stay in view and only a message
        // is shown.
        if (garde)
            HelperScreen::afficherSnackBarErreur(
                this, traduire(QStringLiteral("erreurs.erreur_vidage_journal"), {{QStringLiteral("details"), texteErreur(e)}}));
        co_return;
    }
    if (!garde)
        co_return;
    // Reads the journal again rather than emptying the lists by hand, so the page shows what the
    // service really holds. A failed reload is handled inside that call and does not throw here;
    // the message below is about the clearing, which succeeded.
    co_await _chargerModifications();
    if (garde)
        HelperScreen::afficherSnackBarSucces(this, traduire(QStringLiteral("journal_modifications.journal_vide_succes")));
}
