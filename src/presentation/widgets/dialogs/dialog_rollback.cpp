/*
 * Lists recent queued changes and writes the old values of the selected ones back. The constructor
 * starts _chargerModifications(), which reads the queue, builds one row per change and leaves the
 * loading page. Rows hold no selection of their own: a tap calls back into the dialog, which
 * alters _selection and lets _actualiser() redraw everything from it. Confirming runs
 * _executerRollback() entry by entry; meanwhile _enCours blocks both selection and closing. Both
 * coroutines can outlive the dialog, so they check a QPointer before touching it again.
 */
#include "presentation/widgets/dialogs/dialog_rollback.h"

#include "config/exceptions.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/affichage_journal.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "services/core/gestionnaire_queue_modifications.h"
#include "services/utils/service_debug.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

const QString sourceDialogRollback = QStringLiteral("DialogRollback");
constexpr int nombreMaxRollback = 20;
const QColor orangeRollback(0xFFFF9800);
const QColor vertValeurRollback(0xFF2E7D32);
const QColor rougeValeurRollback(0xFFC62828);
const QColor bleuRollback(0xFF1976D2);
const QColor grisRollback(0xFF9E9E9E);

// The full text of a value for its tooltip: escaped, so shop text never turns into markup.
QString infobulleRollback(const QString& texte)
{
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(texte.toHtmlEscaped());
}

// Pads with a leading zero to two digits: 7 gives "07", 12 stays "12".
QString deuxChiffresRollback(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

// A value shown as plain text on at most two lines, the rest cut with an ellipsis.
class TexteDeuxLignesRollback : public QWidget {
public:
    TexteDeuxLignesRollback(const QString& texte, const QColor& couleur, QWidget* parent = nullptr)
        : QWidget(parent), _texte(texte), _couleur(couleur)
    {
        // The height is fixed and the width stretches, so the two value columns share the space
        // left over in the row.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(texte);
        setToolTip(infobulleRollback(texte));
    }
    const QString& texte() const { return _texte; }
    // Two lines are reserved even for a short value, which keeps the rows equally high: a line
    // spacing of 17 gives 34.
    QSize sizeHint() const override { return {120, 2 * fontMetrics().lineSpacing()}; }
    QSize minimumSizeHint() const override { return {40, 2 * fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter peintre(this);
        peintre.setPen(_couleur);
        const QFontMetrics mesures = fontMetrics();
        // Line breaks of the value would steal a line: they read as blanks here.
        QString plat = _texte;
        // One character replaces one character, so the length is unchanged; a CR LF pair becomes
        // two blanks.
        plat.replace(u'\n', u' ').replace(u'\r', u' ');
        // The layout serves just to find where the first line breaks at this width; the drawing is
        // done with drawText() below.
        QTextLayout disposition(plat, font());
        disposition.beginLayout();
        QTextLine premiere = disposition.createLine();
        if (!premiere.isValid()) {
            disposition.endLayout();
            return;
        }
        // The width must be set before the next line is created, because it decides how much text
        // this line takes and so where the second one starts.
        premiere.setLineWidth(width());
        QTextLine seconde = disposition.createLine();
        int debutSeconde = -1;
        if (seconde.isValid()) {
            seconde.setLineWidth(width());
            // Stays -1 when the whole value fits on the first line, and the second drawText() is
            // then skipped.
            debutSeconde = seconde.textStart();
        }
        disposition.endLayout();
        const QString debut = plat.left(premiere.textLength());
        peintre.drawText(QPoint(0, mesures.ascent()), debut);
        if (debutSeconde >= 0) {
            // Takes all the text after the break, not just the second line's share, so that
            // elidedText() sees the excess. With 100 characters and a break at 40, the remaining
            // 60 are cut to the width and end in an ellipsis.
            const QString reste = mesures.elidedText(plat.mid(debutSeconde), Qt::ElideRight, width());
            peintre.drawText(QPoint(0, mesures.lineSpacing() + mesures.ascent()), reste);
        }
    }

private:
    QString _texte;
    QColor _couleur;
};

// One candidate change: its check box, status, entity and field, the value written back, the
// value undone and the date. Tapping the row toggles it, like its check box.
// The entity column of every row: the longest kind name of the interface language in bold, with
// an id, so that no kind is cut and the rows stay aligned.
int largeurEntiteRollback(QFont police)
{
    police.setBold(true);
    const QFontMetrics metriques(police);
    // 170 is the floor; a longer translated name widens the column. The sample number added to
    // each name leaves room for an id of six digits.
    int largeur = 170;
    for (const TypeEntite type : valeursEnum<TypeEntite>())
        largeur = std::max(largeur, metriques.horizontalAdvance(DialogRollback::_obtenirNomTypeEntite(type)) +
                                        metriques.horizontalAdvance(QStringLiteral(" #000000")));
    return largeur;
}

// One candidate change as a row. It keeps its own copy of the change and reports taps through a
// callback, without deciding anything about the selection: the dialog answers by calling
// afficher() with the state to show.
class LigneRollback : public QFrame {
public:
    LigneRollback(const JournalModification& modification, std::function<void()> basculer, QWidget* parent = nullptr)
        : QFrame(parent), _modification(modification), _basculer(std::move(basculer))
    {
        setObjectName(QStringLiteral("ligneRollback"));
        auto* rangee = new QHBoxLayout(this);
        rangee->setContentsMargins(8, 6, 12, 6);
        rangee->setSpacing(10);

        const QString nomType = DialogRollback::_obtenirNomTypeEntite(modification.typeEntite);
        const QString nomChamp = AffichageJournal::libelleChamp(modification.champModifie);
        _case = new QCheckBox;
        _case->setObjectName(QStringLiteral("caseRollback"));
        _case->setAccessibleName(QStringLiteral("%1 #%2 – %3").arg(nomType).arg(modification.idEntite).arg(nomChamp));
        // clicked is used, not toggled: it fires for the user alone, so the setChecked() in
        // afficher() does not call back and start a loop.
        connect(_case, &QCheckBox::clicked, this, [this] {
            // The row's own state decides: the box shows it again right after.
            _basculer();
        });
        rangee->addWidget(_case, 0, Qt::AlignVCenter);

        auto* statut = new QLabel;
        // Two looks are enough here: a failed change gets the red error icon, and a change in
        // another status gets the waiting clock.
        const bool echec = modification.statut == StatutSynchronisation::echec;
        statut->setPixmap(Pictogrammes::icone(echec ? Pictogramme::erreur : Pictogramme::horlogeAttente,
                                              echec ? rougeValeurRollback : orangeRollback)
                              .pixmap(20, 20));
        rangee->addWidget(statut, 0, Qt::AlignVCenter);

        auto* entite = new QWidget;
        entite->setFixedWidth(largeurEntiteRollback(font()));
        auto* colonneEntite = new QVBoxLayout(entite);
        colonneEntite->setContentsMargins(0, 0, 0, 0);
        colonneEntite->setSpacing(3);
        auto* ligneNom = new QHBoxLayout;
        ligneNom->setSpacing(2);
        auto* type = new QLabel(nomType);
        type->setObjectName(QStringLiteral("typeRollback"));
        type->setTextFormat(Qt::PlainText);
        QFont gras = type->font();
        gras.setBold(true);
        type->setFont(gras);
        auto* numero = new QLabel(QStringLiteral("#%1").arg(modification.idEntite));
        numero->setTextFormat(Qt::PlainText);
        numero->setStyleSheet(QStringLiteral("color: %1;").arg(bleuRollback.name()));
        ligneNom->addWidget(type);
        ligneNom->addWidget(numero);
        ligneNom->addStretch();
        colonneEntite->addLayout(ligneNom);
        auto* puce = new QLabel(nomChamp);
        puce->setObjectName(QStringLiteral("champRollback"));
        puce->setTextFormat(Qt::PlainText);
        puce->setStyleSheet(QStringLiteral("QLabel#champRollback { background: #E3F2FD; color: %1; border-radius: 8px;"
                                           " padding: 1px 8px; font-size: 11px; }")
                                .arg(bleuRollback.name()));
        colonneEntite->addWidget(puce, 0, Qt::AlignLeft);
        rangee->addWidget(entite);

        // An empty old value is not written back (it would blank the shop's field): "-" says so.
        const QString ancienne = modification.ancienneValeur.value_or(QString());
        auto* restauree = new TexteDeuxLignesRollback(
            ancienne.isEmpty() ? QStringLiteral("-") : AffichageJournal::valeurLocale(ancienne), vertValeurRollback);
        restauree->setObjectName(QStringLiteral("valeurRestauree"));
        rangee->addWidget(restauree, 1, Qt::AlignVCenter);

        auto* fleche = new QLabel;
        fleche->setPixmap(Pictogrammes::icone(Pictogramme::flecheDroite, grisRollback).pixmap(18, 18));
        rangee->addWidget(fleche, 0, Qt::AlignVCenter);

        // Unlike the old value, just an absent new value is replaced by "-"; an empty one goes to
        // valeurLocale() as it is.
        auto* annulee = new TexteDeuxLignesRollback(
            AffichageJournal::valeurLocale(modification.nouvelleValeur.value_or(QStringLiteral("-"))), rougeValeurRollback);
        annulee->setObjectName(QStringLiteral("valeurAnnulee"));
        rangee->addWidget(annulee, 1, Qt::AlignVCenter);

        const DateHeure& d = modification.dateModification;
        // The year goes in by itself, then the five padded parts in one call. Month 3 and day 7 at
        // 9:05:02 read as "-03-07" after the year, with "09:05:02" on the line below.
        auto* date = new QLabel(QStringLiteral("%1-%2-%3\n%4:%5:%6")
                                    .arg(d.annee())
                                    .arg(deuxChiffresRollback(d.mois()), deuxChiffresRollback(d.jour()),
                                         deuxChiffresRollback(d.heure()), deuxChiffresRollback(d.minute()),
                                         deuxChiffresRollback(d.seconde())));
        date->setObjectName(QStringLiteral("dateRollback"));
        date->setTextFormat(Qt::PlainText);
        date->setFixedWidth(80);
        date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        date->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(grisRollback.name()));
        rangee->addWidget(date);
    }

    const JournalModification& modification() const { return _modification; }
    QCheckBox* caseACocher() const { return _case; }

    void afficher(bool selectionnee, bool bloquee)
    {
        // A change without an id cannot be named to the queue, so its row stays inactive whatever
        // the selection.
        _actif = _modification.id.has_value() && !bloquee;
        _case->setChecked(selectionnee);
        _case->setEnabled(_actif);
        // Selected takes precedence over blocked for the background. The object name in the
        // selector keeps the style off the labels and the check box inside the row.
        setStyleSheet(QStringLiteral("QFrame#ligneRollback { background: %1; border: none;"
                                     " border-bottom: 1px solid #E0E0E0; }")
                          .arg(selectionnee ? QStringLiteral("#FFF3E0")
                                            : (bloquee ? QStringLiteral("#F5F5F5") : QStringLiteral("transparent"))));
        if (bloquee) {
            // An effect already in place is kept, since this method runs again at each refresh.
            if (!graphicsEffect()) {
                auto* effet = new QGraphicsOpacityEffect(this);
                effet->setOpacity(0.4);
                setGraphicsEffect(effet);
            }
        } else {
            // Passing null makes Qt delete the installed effect, so the row returns to full
            // opacity.
            setGraphicsEffect(nullptr);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* evenement) override
    {
        // The release has to land inside the row, so pressing and then sliding off cancels the
        // tap. Clicks on the check box are handled by the box itself and do not toggle twice.
        if (evenement->button() == Qt::LeftButton && _actif && rect().contains(evenement->position().toPoint()))
            _basculer();
    }

private:
    JournalModification _modification;
    std::function<void()> _basculer;
    QCheckBox* _case;
    // False until the first afficher(), so a row that has not been refreshed ignores taps.
    bool _actif = false;
};

DialogRollback::DialogRollback(QWidget* parent) : DialogFermetureUnique(parent)
{
    setModal(true);
    setFixedSize(800, 500);
    const QString titre = traduire(QStringLiteral("rollback.titre"));
    setWindowTitle(titre);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);

    // Header: orange band with the title and the close button.
    auto* enTete = new QFrame;
    enTete->setObjectName(QStringLiteral("enTeteRollback"));
    enTete->setStyleSheet(QStringLiteral("QFrame#enTeteRollback { background: %1; }").arg(orangeRollback.name()));
    auto* rangeeEnTete = new QHBoxLayout(enTete);
    rangeeEnTete->setContentsMargins(16, 10, 10, 10);
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::defaire, Qt::white).pixmap(24, 24));
    rangeeEnTete->addWidget(icone);
    auto* libelleTitre = new QLabel(titre);
    libelleTitre->setTextFormat(Qt::PlainText);
    QFont policeTitre = libelleTitre->font();
    policeTitre.setBold(true);
    policeTitre.setPointSizeF(policeTitre.pointSizeF() * 1.3);
    libelleTitre->setFont(policeTitre);
    libelleTitre->setStyleSheet(QStringLiteral("color: white;"));
    rangeeEnTete->addWidget(libelleTitre, 1);
    _fermer = new QToolButton;
    _fermer->setObjectName(QLatin1String(nomBoutonFermer));
    _fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, Qt::white));
    _fermer->setIconSize(QSize(20, 20));
    _fermer->setAutoRaise(true);
    _fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
    _fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
    // Goes through reject() and so through done(), where a running rollback holds the dialog open.
    connect(_fermer, &QToolButton::clicked, this, &DialogRollback::reject);
    rangeeEnTete->addWidget(_fermer);
    colonne->addWidget(enTete);

    // Content: loading, nothing to undo, or the list.
    _contenu = new QStackedWidget;
    auto* pageChargement = new QWidget;
    auto* centreChargement = new QVBoxLayout(pageChargement);
    centreChargement->addWidget(new IndicateurRotatif(orangeRollback, 32, 3), 0, Qt::AlignCenter);
    // The order in which pages are added matters: this one is index 0 and shows first, then come 1
    // for the empty state and 2 for the list. _chargerModifications() picks among them by number.
    _contenu->addWidget(pageChargement);

    auto* etatVide = new WidgetEtatVide(Pictogramme::succes, TexteEtatVide::cle(QStringLiteral("rollback.aucune")), std::nullopt,
                                        std::nullopt, {}, grisRollback);
    etatVide->setObjectName(QLatin1String(nomEtatVide));
    _contenu->addWidget(etatVide);

    _pageListe = new QWidget;
    auto* colonneListe = new QVBoxLayout(_pageListe);
    colonneListe->setContentsMargins(0, 0, 0, 0);
    colonneListe->setSpacing(0);
    auto* barre = new QWidget;
    auto* rangeeBarre = new QHBoxLayout(barre);
    rangeeBarre->setContentsMargins(16, 8, 16, 8);
    _caseTout = new QCheckBox(traduire(QStringLiteral("rollback.selectionner_tout")));
    _caseTout->setObjectName(QLatin1String(nomCaseTout));
    // Connected to clicked so that the setChecked() in _actualiser() does not select or clear
    // everything by itself.
    connect(_caseTout, &QCheckBox::clicked, this, [this] { _toggleTout(); });
    rangeeBarre->addWidget(_caseTout);
    rangeeBarre->addStretch();
    _compteur = new QLabel;
    _compteur->setObjectName(QLatin1String(nomCompteur));
    _compteur->setTextFormat(Qt::PlainText);
    _compteur->setStyleSheet(QStringLiteral("color: %1;").arg(grisRollback.name()));
    rangeeBarre->addWidget(_compteur);
    colonneListe->addWidget(barre);
    auto* defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* support = new QWidget;
    _colonneLignes = new QVBoxLayout(support);
    _colonneLignes->setContentsMargins(0, 0, 0, 0);
    _colonneLignes->setSpacing(0);
    // This stretch stays last and keeps a short list at the top; _construireLignes() inserts the
    // rows in front of it.
    _colonneLignes->addStretch();
    defilement->setWidget(support);
    colonneListe->addWidget(defilement, 1);
    _contenu->addWidget(_pageListe);
    colonne->addWidget(_contenu, 1);

    // Action bar.
    auto* actions = new QWidget;
    actions->setObjectName(QStringLiteral("actionsRollback"));
    actions->setStyleSheet(QStringLiteral("QWidget#actionsRollback { border-top: 1px solid #E0E0E0; }"));
    auto* rangeeActions = new QHBoxLayout(actions);
    rangeeActions->setContentsMargins(16, 10, 16, 12);
    rangeeActions->setSpacing(12);
    rangeeActions->addStretch();
    _annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")));
    _annuler->setObjectName(QLatin1String(nomBoutonAnnuler));
    _annuler->setFlat(true);
    // With auto-default off here and on the confirming button, Enter pressed on a check box does
    // not set off either action.
    _annuler->setAutoDefault(false);
    connect(_annuler, &QPushButton::clicked, this, &DialogRollback::reject);
    rangeeActions->addWidget(_annuler);
    _confirmer = new QPushButton(traduire(QStringLiteral("rollback.confirmer")));
    _confirmer->setObjectName(QLatin1String(nomBoutonConfirmer));
    _confirmer->setAutoDefault(false);
    _confirmer->setIcon(Pictogrammes::icone(Pictogramme::defaire, Qt::white));
    // The style is tied to the button's object name, so the spinner placed inside it is not
    // affected. The disabled colours also show during a run, as the button is disabled then.
    _confirmer->setStyleSheet(QStringLiteral("QPushButton#%1 { background-color: %2; color: white; padding: 7px 16px;"
                                             " border-radius: 4px; }"
                                             "QPushButton#%1:disabled { background-color: #E0E0E0; color: #9E9E9E; }"
                                             "QPushButton#%1:focus { border: 2px solid #5D4037; }")
                                  .arg(QLatin1String(nomBoutonConfirmer), orangeRollback.name()));
    // A child of the button without a layout: _definirEnCours() places it by hand each time it is
    // shown.
    _indicateurConfirmer = new IndicateurRotatif(Qt::white, 16, 2, _confirmer);
    _indicateurConfirmer->hide();
    connect(_confirmer, &QPushButton::clicked, this, [this] {
        // A click queued before the button was disabled does nothing either.
        if (!_enCours)
            demarrerDetache(_executerRollback());
    });
    rangeeActions->addWidget(_confirmer);
    colonne->addWidget(actions);

    // Sets the starting state before anything is read: nothing is selected, so the confirming
    // button is disabled.
    _actualiser();
    // A constructor cannot await, so the read runs detached while the loading page shows. This is
    // the one place that starts it.
    demarrerDetache(_chargerModifications());
}

QCoro::Task<bool> DialogRollback::afficher(QWidget* parent)
{
    auto* dialogue = new DialogRollback(parent);
    dialogue->open();
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    if (!resultat)
        co_return false;
    dialogue->deleteLater();
    // True says that the run went to its end, not that every change was restored:
    // _executerRollback() also accepts when entries were refused.
    co_return *resultat == QDialog::Accepted;
}

void DialogRollback::done(int resultat)
{
    // Escape, the window's close button and reject() all come through here, so this one test keeps
    // the dialog open during a run. Code that wants to close it must clear _enCours first.
    if (_enCours)
        return;
    DialogFermetureUnique::done(resultat);
}

QCoro::Task<> DialogRollback::_chargerModifications()
{
    // The dialog can be destroyed while the queue is read. The pointer then turns null, and no
    // member is touched between the await and the test on it.
    QPointer<DialogRollback> garde(this);
    QList<JournalModification> lues;
    try {
        const auto queue = obtenirInstance<GestionnaireQueueModifications>();
        lues = co_await queue->lireModificationsPourRollback();
    } catch (...) {
        // A failed read is logged and leaves `lues` empty, so the code below takes the same path
        // as for a queue with nothing to undo.
        const QString texte = texteErreur(std::current_exception());
        obtenirInstance<ServiceDebug>()->erreur(traduire(QStringLiteral("erreurs.erreur_recuperation_modifications"),
                                                         {{QStringLiteral("details"), texte}}),
                                                sourceDialogRollback, std::nullopt, texte);
    }
    if (!garde)
        co_return;
    // Keeps the order of the queue and at most the first twenty entries: of 35 read, 20 are kept;
    // of 7, all 7.
    _modifications = lues.mid(0, nombreMaxRollback);
    _construireLignes();
    _contenu->setCurrentIndex(_modifications.isEmpty() ? 1 : 2);
    // Needed after the rows are built, as they are inactive until their first refresh.
    _actualiser();
    if (!_lignes.isEmpty())
        _lignes.first()->caseACocher()->setFocus();
}

void DialogRollback::_construireLignes()
{
    // Meant to run once per dialog: rows are added to _lignes and to the layout, and none are
    // removed first, so a second call would list them twice.
    for (const JournalModification& m : std::as_const(_modifications)) {
        // The id is copied into the callback, so it does not depend on the reference `m`, which
        // ends with the loop turn. Without an id the tap does nothing.
        auto* ligne = new LigneRollback(m, [this, id = m.id] {
            if (id)
                _toggleSelection(*id);
        });
        // Inserts just before the trailing stretch: with the stretch alone, the count is 1 and the
        // first row goes to 0, the next to 1, so the order is kept.
        _colonneLignes->insertWidget(_colonneLignes->count() - 1, ligne);
        _lignes.append(ligne);
    }
    // Reading order: select-all, the rows, then the action buttons.
    QWidget* precedent = _caseTout;
    for (LigneRollback* ligne : std::as_const(_lignes)) {
        setTabOrder(precedent, ligne->caseACocher());
        precedent = ligne->caseACocher();
    }
    setTabOrder(precedent, _annuler);
    setTabOrder(_annuler, _confirmer);
}

void DialogRollback::_toggleSelection(qint64 id)
{
    // Needed although the check boxes are disabled during a run: the row's own active flag does
    // not know about the run, so a tap beside the box still arrives here.
    if (_enCours)
        return;
    // removeOne() returns false when the id is absent, and it is then added. Tapping 7, 3 and 7
    // again leaves just 3. The order of selection is also the order in which the changes are
    // undone.
    if (!_selection.removeOne(id))
        _selection.append(id);
    _actualiser();
}

void DialogRollback::_toggleTout()
{
    if (_enCours)
        return;
    // Clears when everything is selected, and otherwise selects anew in list order: with 3 of 20
    // chosen, the click gives all 20, not the other 17.
    if (_selection.size() == _modifications.size()) {
        _selection.clear();
    } else {
        _selection.clear();
        for (const JournalModification& m : std::as_const(_modifications)) {
            if (m.id)
                _selection.append(*m.id);
        }
    }
    _actualiser();
}

bool DialogRollback::_estDoublonSelectionne(const JournalModification& modification) const
{
    // A selected row is not blocked by its twin, otherwise it could not be unticked; a row without
    // an id is inactive anyway.
    if (!modification.id || _selection.contains(*modification.id))
        return false;
    // Two changes of one field would each write an old value to the same place. If entries 4 and 9
    // concern the same field of the same entity and 4 is selected, 9 is blocked until 4 is
    // released.
    for (const JournalModification& m : _modifications) {
        if (m.id && _selection.contains(*m.id) && m.typeEntite == modification.typeEntite
            && m.idEntite == modification.idEntite && m.champModifie == modification.champModifie)
            return true;
    }
    return false;
}

void DialogRollback::_actualiser()
{
    // The display is rebuilt in full from _selection, _modifications and _enCours, so a method
    // that changes one of them calls this afterwards instead of adjusting widgets itself.
    for (LigneRollback* ligne : std::as_const(_lignes)) {
        const JournalModification& m = ligne->modification();
        const bool selectionnee = m.id && _selection.contains(*m.id);
        ligne->afficher(selectionnee, !selectionnee && _estDoublonSelectionne(m));
        // Has to follow afficher(), which has just set the box's enabled state without knowing
        // about the run.
        if (_enCours)
            ligne->caseACocher()->setEnabled(false);
    }
    // The click has already flipped the box by itself, so its state is put back to what the
    // selection says. The empty test is needed because 0 of 0 would otherwise count as everything
    // selected.
    _caseTout->setChecked(!_modifications.isEmpty() && _selection.size() == _modifications.size());
    _caseTout->setEnabled(!_enCours);
    _compteur->setText(traduire(QStringLiteral("rollback.selectionnees"), {{QStringLiteral("count"), _selection.size()}}));
    _confirmer->setEnabled(!_selection.isEmpty() && !_enCours);
    _annuler->setEnabled(!_enCours);
    _fermer->setEnabled(!_enCours);
}

void DialogRollback::_definirEnCours(bool enCours)
{
    // Set first, because _actualiser() at the end reads it to enable or disable the controls.
    _enCours = enCours;
    if (enCours) {
        // The spinner takes the icon's place: a blank icon keeps the text where it was.
        QPixmap vide(_confirmer->iconSize());
        vide.fill(Qt::transparent);
        _confirmer->setIcon(QIcon(vide));
        // Estimates the centred block of icon, a gap of 4 and text, to find where the icon starts.
        // On a button 140 wide with a 16 icon and 80 of text, the block is 100 and the spinner
        // goes to x = 20.
        const int largeurContenu = _confirmer->iconSize().width() + 4
                                   + _confirmer->fontMetrics().horizontalAdvance(_confirmer->text());
        _indicateurConfirmer->move((_confirmer->width() - largeurContenu) / 2,
                                   (_confirmer->height() - _indicateurConfirmer->height()) / 2);
    } else {
        _confirmer->setIcon(Pictogrammes::icone(Pictogramme::defaire, Qt::white));
    }
    _indicateurConfirmer->setVisible(enCours);
    _actualiser();
}

QCoro::Task<> DialogRollback::_executerRollback()
{
    if (_selection.isEmpty())
        co_return;
    QPointer<DialogRollback> garde(this);
    // The result message appears after the dialog has closed, so it needs the page behind. That
    // page may vanish during the run, hence a guarded pointer.
    QPointer<QWidget> page = parentWidget();
    // The copy lives in the coroutine, and the loop below reads no member of the dialog. If the
    // dialog is destroyed midway, the remaining entries are still processed.
    const QList<qint64> ids = _selection;
    _definirEnCours(true);
    qint64 succes = 0;
    qint64 echecs = 0;
    try {
        const auto queue = obtenirInstance<GestionnaireQueueModifications>();
        // One at a time, in the order of selection: the next entry is not started until the queue
        // has answered for the current one.
        for (const qint64 id : ids) {
            // A refused entry (no restore support, an empty old value, gone) does not stop the others.
            const bool restaure = co_await queue->rollbackModification(id);
            if (restaure)
                ++succes;
            else
                ++echecs;
        }
    } catch (...) {
        // An exception, unlike a refusal, ends the loop: later entries are not tried, and nothing
        // here reverses those already done. It is logged before the dialog is tested, so a trace
        // remains even when no dialog is left to show the message.
        const QString texte = texteErreur(std::current_exception());
        const QString message = traduire(QStringLiteral("rollback.erreur"), {{QStringLiteral("erreur"), texte}});
        obtenirInstance<ServiceDebug>()->erreur(message, sourceDialogRollback, std::nullopt, texte);
        if (!garde)
            co_return;
        // The dialog stays open with its selection unchanged, so the user can try again or cancel.
        _definirEnCours(false);
        HelperScreen::afficherSnackBarErreur(this, message);
        co_return;
    }
    if (!garde)
        co_return;
    // Cleared directly, because done() ignores calls while it is true. The dialog closes at once,
    // so the icon and buttons need no restoring.
    _enCours = false;
    // From here on just local values are used: closing wakes afficher(), which schedules the
    // dialog for deletion.
    done(QDialog::Accepted);
    // One refusal is enough for the warning. With five selected and two refused the message joins
    // a part for 3 and a part for 2; if all five are refused, the first part says 0.
    if (echecs > 0) {
        const QString partieSucces = traduire(QStringLiteral("rollback.resultat_mixte_succes"),
                                              {{QStringLiteral("count"), succes}, {QStringLiteral("succes"), succes}});
        const QString partieEchecs = traduire(QStringLiteral("rollback.resultat_mixte_echecs"),
                                              {{QStringLiteral("count"), echecs}, {QStringLiteral("echecs"), echecs}});
        HelperScreen::afficherSnackBarWarning(page, traduire(QStringLiteral("rollback.resultat_mixte"),
                                                             {{QStringLiteral("partie_succes"), partieSucces},
                                                              {QStringLiteral("partie_echecs"), partieEchecs}}));
    } else {
        HelperScreen::afficherSnackBarSucces(page, traduire(QStringLiteral("rollback.succes_multiple"),
                                                            {{QStringLiteral("count"), succes}}));
    }
}

QString DialogRollback::_obtenirNomTypeEntite(TypeEntite type)
{
    // The same names feed the rows and largeurEntiteRollback(), so the column is measured with the
    // words it will show. There is no default label, which lets the compiler warn when a new kind
    // is not handled here.
    switch (type) {
    case TypeEntite::marque:
        return traduire(QStringLiteral("commun.colonnes.marque"));
    case TypeEntite::fournisseur:
        return traduire(QStringLiteral("commun.colonnes.fournisseur"));
    case TypeEntite::categorie:
        return traduire(QStringLiteral("commun.colonnes.categorie"));
    case TypeEntite::produit:
        return traduire(QStringLiteral("commun.colonnes.produit"));
    case TypeEntite::caracteristiqueGroupe:
        return traduire(QStringLiteral("commun.journal.entite_groupe_caracteristiques"));
    case TypeEntite::caracteristiqueValeur:
        return traduire(QStringLiteral("commun.colonnes.valeur_caracteristique"));
    case TypeEntite::attributGroupe:
        return traduire(QStringLiteral("commun.journal.entite_groupe_attributs"));
    case TypeEntite::attributValeur:
        return traduire(QStringLiteral("commun.colonnes.valeur_attribut"));
    case TypeEntite::client:
        return traduire(QStringLiteral("commun.journal.entite_client"));
    case TypeEntite::commande:
        return traduire(QStringLiteral("commun.journal.entite_commande"));
    }
    // Reached for a value outside the cases above: the row then shows the enumerator's own name,
    // untranslated, and not a blank.
    return nomValeur(type);
}

