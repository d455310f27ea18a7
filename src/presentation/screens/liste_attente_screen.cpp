/*
 * Shows the changes waiting in the synchronisation queue as cards grouped by entity kind, with
 * status chips above and actions on one entry or on the whole queue. _enAttente is the single
 * source of the view: the first load and the queue's stream replace it, and _reconstruire derives
 * groups, counts, buttons and cards from it. Cards are made in batches while scrolling, and those
 * of unchanged entries are reused from one update to the next. The actions are detached coroutines
 * on the queue, most of which rely on the stream to bring back their effect.
 */
#include "presentation/screens/liste_attente_screen.h"

#include "plateforme/localisateur_services.h"
#include "plateforme/taches.h"
#include "plateforme/traductions.h"
#include "presentation/screens/journal_modifications_screen.h"
#include "presentation/widgets/data_display/widget_item_modification.h"
#include "presentation/widgets/dialog_confirmation.h"
#include "presentation/widgets/helper_screen.h"
#include "presentation/widgets/indicateur_rotatif.h"
#include "presentation/widgets/navigation/navigateur_pages.h"
#include "presentation/widgets/pictogrammes.h"
#include "presentation/widgets/widget_etat_vide.h"
#include "config/exceptions.h"
#include "services/core/gestionnaire_queue_modifications.h"

#include <QApplication>
#include <QHBoxLayout>
#include <algorithm>
#include <tuple>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

namespace {

const QColor bleuListeAttente(0x21, 0x96, 0xF3);
const QColor rougeListeAttente(0xF4, 0x43, 0x36);
const QColor orangeListeAttente(0xFF, 0x98, 0x00);
const QColor vertListeAttente(0x4C, 0xAF, 0x50);

// Builds one flat button of the header. Both keys are translated here, once, when the button is
// made; the object name identifies it apart from the language.
QPushButton* boutonEnTeteListeAttente(Pictogramme pictogramme, const QColor& couleur, const QString& cle,
                                      const QString& cleInfo, const char* nom)
{
    auto* bouton = new QPushButton(Pictogrammes::icone(pictogramme, couleur), traduire(cle));
    bouton->setObjectName(QLatin1String(nom));
    bouton->setToolTip(traduire(cleInfo));
    // Disabled (nothing to act on) in grey, as its icon.
    bouton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 10px; }"
                                         "QPushButton:hover, QPushButton:focus { background: rgba(0,0,0,0.06); }"
                                         "QPushButton:disabled { color: #9E9E9E; }")
                              .arg(couleur.name()));
    return bouton;
}

// The colour passed in is the status's own: it fills a chosen chip and only draws the text and
// border of the others. One arg call replaces both markers in either sheet.
QString styleChipListeAttente(const QColor& couleur, bool choisie)
{
    if (choisie)
        return QStringLiteral("QPushButton { background: %1; color: white; font-weight: bold; border: 1px solid %1;"
                              " border-radius: 14px; padding: 4px 12px; }")
            .arg(couleur.name());
    return QStringLiteral("QPushButton { background: white; color: %1; border: 1px solid %1; border-radius: 14px;"
                          " padding: 4px 12px; } QPushButton:focus { background: rgba(0,0,0,0.06); }")
        .arg(couleur.name());
}

// A group's header shows its kind and its size: it is kept while both stay.
QString cleGroupeListeAttente(TypeEntite type, qsizetype nombre)
{
    // For instance, a group that goes from 3 entries to 4 changes its key from ".../3" to ".../4",
    // so its header is not found again and a new one is made with the right badge.
    return nomValeur(type) + QLatin1Char('/') + QString::number(nombre);
}

// Out of the list: deleted later, since an update may arrive while one of these widgets is
// still handling its click.
void retirerDeListeAttente(QWidget* ancien)
{
    ancien->hide();
    // Without its parent, the widget is no longer among the list's direct children. The search for
    // the card that should take the focus, at the end of _reconstruire, thus cannot find a card
    // that is only waiting for its deletion.
    ancien->setParent(nullptr);
    ancien->deleteLater();
}

QWidget* enteteGroupeListeAttente(TypeEntite type, qsizetype nombre)
{
    auto* entete = new QWidget;
    entete->setObjectName(QStringLiteral("groupe_") + nomValeur(type));
    // _reconstruire reads this property back from the headers in the layout to know which ones it
    // can keep. It must be made by the same function that does the lookup.
    entete->setProperty("cleGroupe", cleGroupeListeAttente(type, nombre));
    auto* ligne = new QHBoxLayout(entete);
    ligne->setContentsMargins(4, 10, 4, 2);
    auto* titre = new QLabel(libelle(type));
    QFont gras = titre->font();
    gras.setBold(true);
    titre->setFont(gras);
    auto* badge = new QLabel(QString::number(nombre));
    badge->setObjectName(QStringLiteral("badgeGroupe"));
    badge->setStyleSheet(QStringLiteral("background: #E3F2FD; color: #1565C0; border-radius: 9px; padding: 1px 8px;"));
    ligne->addWidget(titre);
    ligne->addWidget(badge);
    ligne->addStretch(1);
    return entete;
}

// A yes/no question of the list (cancel one change, retry them all).
DemandeConfirmation demandeOuiNonListeAttente(const QString& cleTitre)
{
    // Only the title and the two answers are set: the title is the question itself.
    return DemandeConfirmation{.titre = traduire(cleTitre),
                               .libelleRefus = traduire(QStringLiteral("commun.non")),
                               .libelleConfirmation = traduire(QStringLiteral("commun.oui"))};
}

} // namespace

EcranListeAttente::EcranListeAttente(QWidget* parent)
    : QWidget(parent), _queue(obtenirInstance<GestionnaireQueueModifications>())
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->addWidget(_construireEntete());
    colonne->addWidget(_construireFiltres());

    // In the column before its views are added: a view added to a stack with no widget yet stays
    // parentless and shows as a window of its own, which also cancels a quit the closed main
    // window has asked for.
    _contenu = new QStackedLayout;
    colonne->addLayout(_contenu, 1);
    auto* chargement = new QWidget;
    auto* centre = new QVBoxLayout(chargement);
    centre->addWidget(new IndicateurRotatif(bleuListeAttente, 40, 4), 0, Qt::AlignCenter);
    _vueChargement = chargement;
    _vueVide = new WidgetEtatVide(Pictogramme::succes, TexteEtatVide::cle(QStringLiteral("synchronisation.messages.vide_titre")),
                                  TexteEtatVide::cle(QStringLiteral("synchronisation.messages.vide_description")),
                                  std::nullopt, {},
                                  vertListeAttente);
    _vueVide->setObjectName(QStringLiteral("listeAttenteVide"));
    // Both empty pages are distinct: this one appears when a filter hides the entries that exist,
    // and its action goes back to the unfiltered list.
    _vueAucunResultat = WidgetEtatVide::aucunResultat([this] { _choisirFiltre(std::nullopt); });
    _vueAucunResultat->setObjectName(QStringLiteral("listeAttenteAucunResultat"));
    _defilement = new QScrollArea;
    _defilement->setObjectName(QStringLiteral("defilementListeAttente"));
    _defilement->setWidgetResizable(true);
    _defilement->setFrameShape(QFrame::NoFrame);
    auto* items = new QWidget;
    _colonneItems = new QVBoxLayout(items);
    _colonneItems->setContentsMargins(0, 0, 8, 0);
    _colonneItems->setSpacing(6);
    // The stretch is the last item of this layout from here on. The rest of the code counts on it:
    // cards and headers occupy the indices below count() - 1, and insertions go before it.
    _colonneItems->addStretch(1);
    _defilement->setWidget(items);
    // Items are made as the list scrolls near its end: an offline day can leave thousands.
    connect(_defilement->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int valeur) {
        const QScrollBar* barre = _defilement->verticalScrollBar();
        // The next batch is made once less than a page remains below. With a maximum of 5000 and a
        // page of 600, that happens from 4400 on. The new cards lengthen the content, so the
        // threshold moves down with them.
        if (valeur >= barre->maximum() - barre->pageStep() && _itemsConstruits < _ordreAffichage.size())
            _construireItemsJusqua(_itemsConstruits + itemsParEtape);
    });
    // The braced list needs a single element type, hence the cast of the scroll area to QWidget.
    for (QWidget* vue : {_vueChargement, _vueVide, _vueAucunResultat, static_cast<QWidget*>(_defilement)})
        _contenu->addWidget(vue);

    // Without a queue nothing is connected here, and _chargerDonnees returns at once, so
    // _enAttente has no source: the list stays empty and both header buttons stay disabled.
    if (_queue)
        connect(_queue.get(), &GestionnaireQueueModifications::streamModificationsEnAttente, this,
                &EcranListeAttente::_surListe);
    // The pages, chips and buttons exist by now, as this first pass and the load need them. The
    // load runs up to its first suspension within the call and rebuilds the view itself.
    _reconstruire();
    demarrerDetache(_chargerDonnees());
}

QWidget* EcranListeAttente::_construireEntete()
{
    auto* entete = new QWidget;
    auto* ligne = new QHBoxLayout(entete);
    ligne->setContentsMargins(0, 0, 0, 0);
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::nuageSynchronisation, bleuListeAttente).pixmap(24, 24));
    auto* titre = new QLabel(traduire(QStringLiteral("menu.synchronisation")));
    QFont police = titre->font();
    police.setPointSizeF(police.pointSizeF() * 1.4);
    police.setBold(true);
    titre->setFont(police);
    ligne->addWidget(icone);
    ligne->addWidget(titre);
    ligne->addStretch(1);
    auto* journal = boutonEnTeteListeAttente(Pictogramme::historique, bleuListeAttente,
                                             QStringLiteral("synchronisation.journal"),
                                             QStringLiteral("journal_modifications.tooltip_voir"), "boutonJournal");
    connect(journal, &QPushButton::clicked, this, &EcranListeAttente::_ouvrirHistorique);
    ligne->addWidget(journal);
    auto* supprimer = boutonEnTeteListeAttente(Pictogramme::supprimerDefinitivement, rougeListeAttente,
                                               QStringLiteral("commun.supprimer"),
                                               QStringLiteral("synchronisation.messages.tooltip_supprimer_tout"),
                                               "boutonSupprimerTout");
    // The three header actions differ: the journal opens directly, while deleting and retrying
    // start coroutines that ask for confirmation first.
    connect(supprimer, &QPushButton::clicked, this, [this] { demarrerDetache(_supprimerTout()); });
    auto* relancer = boutonEnTeteListeAttente(Pictogramme::rejouer, orangeListeAttente,
                                              QStringLiteral("synchronisation.relancer"),
                                              QStringLiteral("synchronisation.messages.tooltip_relancer_tout"),
                                              "boutonRelancerTout");
    connect(relancer, &QPushButton::clicked, this, [this] { demarrerDetache(_retryToutesModifications()); });
    ligne->addWidget(supprimer);
    ligne->addWidget(relancer);
    // Kept for _reconstruire, which enables or disables the two buttons according to the list.
    _boutonSupprimerTout = supprimer;
    _boutonRelancerTout = relancer;
    return entete;
}

QWidget* EcranListeAttente::_construireFiltres()
{
    auto* barre = new QWidget;
    auto* ligne = new QHBoxLayout(barre);
    ligne->setContentsMargins(0, 4, 0, 4);
    // An empty optional stands for no filter. The order here is the order of the chips on screen.
    const QList<std::tuple<std::optional<StatutSynchronisation>, const char*>> chips{
        {std::nullopt, "synchronisation.statuts.tous"},
        {StatutSynchronisation::enAttente, "synchronisation.statuts.en_attente"},
        {StatutSynchronisation::enCours, "synchronisation.statuts.en_cours"},
        {StatutSynchronisation::echec, "synchronisation.statuts.echec"},
        {StatutSynchronisation::synchronise, "synchronisation.statuts.synchronise"}};
    for (const auto& [filtre, cle] : chips) {
        auto* chip = new QPushButton;
        chip->setObjectName(QStringLiteral("chip_") + (filtre ? nomValeur(*filtre) : QStringLiteral("tous")));
        // The chip has no text yet. It carries its translation key, from which _mettreAJourFiltres
        // writes the label together with the current count.
        chip->setProperty("cleTexte", QLatin1String(cle));
        connect(chip, &QPushButton::clicked, this, [this, filtre] {
            // Choosing the selected chip clears the filter.
            _choisirFiltre(filtre && _filtre == filtre ? std::nullopt : filtre);
        });
        ligne->addWidget(chip);
        _chips.append({filtre, chip});
    }
    ligne->addStretch(1);
    auto* defilement = new QScrollArea;
    // The row scrolls sideways when the window is too narrow for the chips. Its height is fixed
    // from the row's own hint, so that the area does not take space from the list.
    defilement->setWidget(barre);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    defilement->setFixedHeight(barre->sizeHint().height() + 6);
    return defilement;
}

// Without a filter the list itself is returned, which QList shares instead of copying its
// elements. With one, the entries keep the queue's order.
QList<JournalModification> EcranListeAttente::_modificationsFiltered() const
{
    if (!_filtre)
        return _enAttente;
    QList<JournalModification> filtrees;
    for (const JournalModification& e : _enAttente)
        if (e.statut == *_filtre)
            filtrees.append(e);
    return filtrees;
}

// The counts are taken over the whole of _enAttente, so choosing a filter does not change them.
// Two empty optionals are equal, which marks the chip for all statuses as chosen when there is no
// filter.
void EcranListeAttente::_mettreAJourFiltres()
{
    for (const auto& [filtre, chip] : _chips) {
        qsizetype nombre = _enAttente.size();
        if (filtre)
            nombre = std::count_if(_enAttente.cbegin(), _enAttente.cend(),
                                   [&](const JournalModification& e) { return e.statut == *filtre; });
        const QColor couleur = filtre ? couleurStatutSynchronisation(*filtre) : bleuListeAttente;
        chip->setText(traduire(chip->property("cleTexte").toString()) + QStringLiteral(" (%1)").arg(nombre));
        chip->setStyleSheet(styleChipListeAttente(couleur, filtre == _filtre));
    }
}

// Brings the whole view in line with _enAttente, _filtre and _chargement. It first works out the
// order of entries and groups, then builds the list of widgets wanted, reusing what it can, then
// changes the layout to match, and last picks the page and restores scrolling and focus. It may be
// called at any time once the constructor has built the widgets.
void EcranListeAttente::_reconstruire()
{
    _mettreAJourFiltres();
    // An action with nothing to act on is disabled: deleting an empty list, retrying when no
    // entry may be retried (being sent, or refused by the shop).
    _boutonSupprimerTout->setEnabled(!_enAttente.isEmpty());
    // One entry that qualifies is enough. An entry whose boutiqueQuittee is set does not count,
    // even if peutEtreRetentee allows it.
    _boutonRelancerTout->setEnabled(std::any_of(_enAttente.cbegin(), _enAttente.cend(),
                                                [](const JournalModification& e) { return e.peutEtreRetentee() && !e.boutiqueQuittee; }));
    const QList<JournalModification> filtrees = _modificationsFiltered();
    // Groups in order of each kind's first entry; entries keep list order within a group.
    QList<TypeEntite> ordreTypes;
    QHash<TypeEntite, QList<JournalModification>> groupes;
    for (const JournalModification& e : filtrees) {
        if (!groupes.contains(e.typeEntite))
            ordreTypes.append(e.typeEntite);
        groupes[e.typeEntite].append(e);
    }
    _ordreAffichage.clear();
    _debutsGroupes.clear();
    for (const TypeEntite type : ordreTypes) {
        // The size of the display list before the append is the index of the group's first entry.
        // Entries of kinds A, B, A, B, B are shown as A, A, B, B, B, with starts 0 for a group of
        // 2 and 2 for a group of 3.
        _debutsGroupes.insert(static_cast<int>(_ordreAffichage.size()), groupes[type].size());
        _ordreAffichage.append(groupes[type]);
    }

    // The list is built as far as it was, and keeps its place and the keyboard focus. An
    // update comes about once a second while the queue sends, over possibly thousands of
    // entries: the cards of unchanged entries and the headers of unchanged groups stay, only
    // what changed is made again.
    const int dejaConstruits = std::max(_itemsConstruits, itemsParEtape);
    // Read before any card is removed, since the bar's value may be clamped as the content
    // shrinks.
    const int position = _defilement->verticalScrollBar()->value();
    std::optional<std::pair<qint64, QString>> focus;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* carte = qobject_cast<WidgetItemModification*>(w)) {
            // The focus may be on a button inside a card, so the search climbs from the focused
            // widget to its card. The entry's id and the widget's object name are noted, not
            // pointers, because the card may be replaced below.
            focus = {carte->property("idEntree").toLongLong(), QApplication::focusWidget()->objectName()};
            break;
        }
    QHash<qint64, WidgetItemModification*> cartes;
    QHash<QString, QWidget*> entetes;
    // Indexes what the layout holds now, leaving out the stretch: cards by entry id, headers by
    // their key.
    for (int i = 0; i < _colonneItems->count() - 1; ++i) {
        QWidget* w = _colonneItems->itemAt(i)->widget();
        if (auto* carte = qobject_cast<WidgetItemModification*>(w))
            cartes.insert(carte->entree().id.value_or(0), carte);
        else
            entetes.insert(w->property("cleGroupe").toString(), w);
    }

    const bool listeAffichee = !_chargement && !filtrees.isEmpty();
    QList<QWidget*> ordre;
    // As many entries as before are built, at least one batch and at most what the list holds: 40
    // built and 25 entries left give 25. While loading, or with nothing to show, it is 0, so the
    // steps below empty the layout and the next display starts again from one batch.
    _itemsConstruits = listeAffichee ? std::min<int>(dejaConstruits, static_cast<int>(_ordreAffichage.size())) : 0;
    for (int i = 0; i < _itemsConstruits; ++i) {
        const JournalModification& entree = _ordreAffichage.at(i);
        if (_debutsGroupes.contains(i)) {
            const qsizetype taille = _debutsGroupes.value(i);
            // Taking the header out of the table means it can serve only one group.
            QWidget* entete = entetes.take(cleGroupeListeAttente(entree.typeEntite, taille));
            ordre.append(entete ? entete : enteteGroupeListeAttente(entree.typeEntite, taille));
        }
        const qint64 id = entree.id.value_or(0);
        WidgetItemModification* carte = cartes.value(id);
        // A card is kept only if its entry is equal in full, so a new status or error message
        // makes a new card. The kept card leaves the table to prevent a second use, and refreshes
        // its date, since time has passed although the entry is the same.
        if (carte && carte->entree() == entree) {
            cartes.remove(id);
            carte->actualiserDate();
        } else {
            carte = _nouvelItem(entree);
        }
        ordre.append(carte);
    }

    // What is no longer wanted leaves first, so that the rest mostly stays where it is.
    const QSet<QWidget*> voulus(ordre.cbegin(), ordre.cend());
    // Goes backwards from the item before the stretch, so a removal does not shift the indices
    // still to visit.
    for (int i = _colonneItems->count() - 2; i >= 0; --i) {
        QWidget* w = _colonneItems->itemAt(i)->widget();
        if (voulus.contains(w))
            continue;
        // takeAt hands over the layout item, which must be deleted here; the widget is a separate
        // object and is retired by the next call.
        delete _colonneItems->takeAt(i);
        retirerDeListeAttente(w);
    }
    const bool visible = _colonneItems->parentWidget()->isVisible();
    for (int i = 0; i < ordre.size(); ++i) {
        QWidget* voulu = ordre.at(i);
        // After step i, the layout's first i + 1 items are the wanted ones in order. At worst
        // itemAt gives the stretch, whose widget is null and matches nothing, so no null item is
        // met.
        if (_colonneItems->itemAt(i)->widget() == voulu)
            continue;
        // A kept widget in the wrong place is further on, and is taken out before being inserted
        // here. With A, B, C in place and B, A, C wanted, moving B is enough: A and C then match.
        // A new widget is not found and is simply inserted.
        const int ailleurs = _colonneItems->indexOf(voulu);
        if (ailleurs >= 0)
            delete _colonneItems->takeAt(ailleurs);
        _colonneItems->insertWidget(i, voulu);
        // Shown now, not at the layout's next turn, so that it can take the focus at once.
        if (visible)
            voulu->show();
    }

    // Loading comes first, then an empty queue, then a filter that leaves nothing. The order
    // matters: an empty queue also gives an empty filtered list and would otherwise offer to reset
    // a filter.
    if (_chargement)
        _contenu->setCurrentWidget(_vueChargement);
    else if (_enAttente.isEmpty())
        _contenu->setCurrentWidget(_vueVide);
    else if (filtrees.isEmpty())
        _contenu->setCurrentWidget(_vueAucunResultat);
    else {
        _contenu->setCurrentWidget(_defilement);
        // The content is resized first so that the bar's range covers the cards just made. A
        // scroll bar clamps its value to its range, so setting the position earlier could lose the
        // place.
        _defilement->widget()->adjustSize();
        _defilement->verticalScrollBar()->setValue(position);
    }
    // A card made again for its changed entry takes the focus its former card had.
    if (focus)
        for (auto* carte : _defilement->widget()->findChildren<WidgetItemModification*>(Qt::FindDirectChildrenOnly))
            if (carte->property("idEntree").toLongLong() == focus->first) {
                // The widget is found again by its name in the new card. If the changed entry no
                // longer offers that widget, the card itself takes the focus; if the entry has
                // left the list, no card matches and nothing is focused here.
                auto* cible = carte->findChild<QWidget*>(focus->second);
                (cible ? cible : carte)->setFocus();
            }
}

WidgetItemModification* EcranListeAttente::_nouvelItem(const JournalModification& entree)
{
    // The card calls back with an id, not with the entry, so the action does not depend on this
    // card still existing: updates may replace it meanwhile.
    auto* item = new WidgetItemModification(
        entree, [this](qint64 id) { demarrerDetache(_retryModification(id)); },
        [this](qint64 id) { demarrerDetache(_annulerModification(id)); });
    // An opened entry stays open across the queue's updates.
    const qint64 id = entree.id.value_or(0);
    // The card is opened before the signal is connected, so restoring its state does not go
    // through the handler below. _deplies is keyed by id, which is how the state passes from a
    // replaced card to its successor.
    if (_deplies.contains(id))
        item->basculer();
    connect(item, &WidgetItemModification::depliageChange, this, [this, id](bool deplie) {
        if (deplie)
            _deplies.insert(id);
        else
            _deplies.remove(id);
    });
    return item;
}

// Extends the list downwards without touching what is there, from the order and group starts that
// the last _reconstruire left. A request beyond the end is cut to the number of entries, so the
// last batch may be shorter.
void EcranListeAttente::_construireItemsJusqua(int nombre)
{
    const int fin = std::min<int>(nombre, static_cast<int>(_ordreAffichage.size()));
    for (int i = _itemsConstruits; i < fin; ++i) {
        const JournalModification& entree = _ordreAffichage.at(i);
        const int position = _colonneItems->count() - 1; // before the stretch
        if (_debutsGroupes.contains(i))
            _colonneItems->insertWidget(position, enteteGroupeListeAttente(entree.typeEntite, _debutsGroupes.value(i)));
        auto* item = _nouvelItem(entree);
        // The position is computed again because a header may just have been inserted, which moved
        // the stretch by one; the earlier index would put the card above its own header.
        _colonneItems->insertWidget(_colonneItems->count() - 1, item);
        // Shown now, not at the layout's next turn, so that it can take the focus at once.
        if (_colonneItems->parentWidget()->isVisible())
            item->show();
    }
    // A request for fewer items than are built changes nothing, so the count must not go down.
    _itemsConstruits = std::max(_itemsConstruits, fin);
}

void EcranListeAttente::_choisirFiltre(std::optional<StatutSynchronisation> filtre)
{
    _filtre = filtre;
    // Another filter gives another list, so it starts from one batch at the top. Both resets come
    // before the rebuild, which otherwise would build as many cards as before and restore the old
    // scroll position.
    _itemsConstruits = 0;
    _defilement->verticalScrollBar()->setValue(0);
    _reconstruire();
}

void EcranListeAttente::_surListe(const QList<JournalModification>& modifications)
{
    // One refusal per update: a second new one is announced at the next update.
    for (const JournalModification& e : modifications) {
        // Only failed entries that have an id and were refused with an error 400 are announced,
        // once for each id during the life of this screen. The stream repeats the whole list, so
        // without the set the same refusal would come back at each update.
        if (e.statut != StatutSynchronisation::echec || !e.id || !e.estErreur400() || _annonces400.contains(*e.id))
            continue;
        _annonces400.insert(*e.id);
        // This comes before the visibility test below, so a refusal is announced even while the
        // list is hidden.
        HelperScreen::afficherSnackBarAvecAction(this, e.descriptionCourte() + QLatin1Char('\n') + e.messageErreur.value_or(QString()),
                                                 rougeListeAttente, std::chrono::seconds(5), {});
        break;
    }
    // The stream gives the complete list, so it replaces the former one instead of being merged.
    // It is stored even when hidden; only the work on the widgets is put off.
    _enAttente = modifications;
    // Hidden, the cards wait: a run of a thousand changes updates the list every second.
    if (!isVisible()) {
        // However many updates arrive while the screen is hidden, showEvent makes up for them with
        // a single rebuild.
        _aReconstruire = true;
        return;
    }
    _reconstruire();
}

void EcranListeAttente::showEvent(QShowEvent* evenement)
{
    // exchange reads and clears the flag in one step, so showing the screen again without a new
    // update does not rebuild anything.
    if (std::exchange(_aReconstruire, false))
        _reconstruire();
    QWidget::showEvent(evenement);
}

QCoro::Task<> EcranListeAttente::_chargerDonnees()
{
    // A call made while a load is running returns at once, leaving the running one to finish.
    if (_chargement || !_queue)
        co_return;
    QPointer<EcranListeAttente> garde(this);
    auto queue = _queue;
    // Setting the flag and rebuilding shows the loading page, and also removes the cards; the last
    // rebuild makes the first batch again.
    _chargement = true;
    _reconstruire();
    try {
        QList<JournalModification> liste = co_await queue->lireModificationsEnAttente();
        if (garde)
            _enAttente = std::move(liste);
    } catch (const std::exception& e) {
        // On failure the message is shown and _enAttente keeps what it held, so the earlier list
        // comes back after the loading page.
        if (garde)
            HelperScreen::afficherSnackBarErreur(
                this, traduire(QStringLiteral("erreurs.erreur_chargement"), {{QStringLiteral("details"), texteErreur(e)}}));
    }
    if (!garde)
        co_return;
    // Reached after a success as well as a failure, so the screen does not stay on the loading
    // page and a later load is possible.
    _chargement = false;
    _reconstruire();
}

QCoro::Task<> EcranListeAttente::_annulerModification(qint64 id)
{
    QPointer<EcranListeAttente> garde(this);
    // The local copy keeps the queue alive across the waits, even if the screen and its member are
    // destroyed in the meantime.
    auto queue = _queue;
    // Named before the co_await: GCC 12 destroys the temporaries of a braced argument twice.
    DemandeConfirmation demande = demandeOuiNonListeAttente(QStringLiteral("synchronisation.messages.confirmer_annulation"));
    const bool oui = co_await DialogConfirmation::demander(this, std::move(demande));
    // The change is cancelled only on a yes, and only if the screen still exists once the answer
    // comes.
    if (!oui || !garde)
        co_return;
    try {
        // The stream brings the new list; no reload here.
        const IssueAnnulation issue = co_await queue->annulerModification(id);
        // The outcome only selects the message, as the list is left to the stream. Being too late
        // gives a warning rather than an error, because the change is then being handled by the
        // queue.
        switch (issue) {
        case IssueAnnulation::annulee:
            HelperScreen::afficherSnackBarSucces(garde, traduire(QStringLiteral("synchronisation.messages.modification_annulee")));
            break;
        case IssueAnnulation::tropTard:
            // The queue took it while the question was open.
            HelperScreen::afficherSnackBarWarning(garde,
                                                  traduire(QStringLiteral("synchronisation.messages.annulation_trop_tard")));
            break;
        case IssueAnnulation::echec:
            HelperScreen::afficherSnackBarErreur(garde, traduire(QStringLiteral("synchronisation.messages.erreur_annulation")));
            break;
        }
    } catch (const std::exception& e) {
        HelperScreen::afficherSnackBarErreur(
            garde, traduire(QStringLiteral("erreurs.erreur_generale"), {{QStringLiteral("details"), texteErreur(e)}}));
    }
}

// Unlike the retry of the whole queue, this asks no question. The queue answers whether it took
// the entry back; a false answer and an exception both end in an error message, the latter with
// its details.
QCoro::Task<> EcranListeAttente::_retryModification(qint64 id)
{
    QPointer<EcranListeAttente> garde(this);
    auto queue = _queue;
    try {
        const bool fait = co_await queue->retryModification(id);
        if (fait)
            HelperScreen::afficherSnackBarSucces(garde, traduire(QStringLiteral("commun.retry_en_cours")));
        else
            HelperScreen::afficherSnackBarErreur(garde, traduire(QStringLiteral("commun.erreur_retry")));
    } catch (const std::exception& e) {
        HelperScreen::afficherSnackBarErreur(
            garde, traduire(QStringLiteral("commun.erreur_generique"), {{QStringLiteral("erreur"), texteErreur(e)}}));
    }
}

QCoro::Task<> EcranListeAttente::_retryToutesModifications()
{
    QPointer<EcranListeAttente> garde(this);
    auto queue = _queue;
    DemandeConfirmation demande = demandeOuiNonListeAttente(QStringLiteral("synchronisation.messages.confirmer_retry_global"));
    const bool oui = co_await DialogConfirmation::demander(this, std::move(demande));
    if (!oui || !garde)
        co_return;
    try {
        // The queue decides which entries are retried and returns their number, which the message
        // shows. It can differ from the number of cards in view, as the filter plays no part here.
        const qint64 nombre = co_await queue->retryToutesModifications();
        HelperScreen::afficherSnackBarSucces(garde, traduire(QStringLiteral("synchronisation.messages.modifications_relancees"),
                                                             {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(nombre)}}));
    } catch (const std::exception& e) {
        HelperScreen::afficherSnackBarErreur(
            garde, traduire(QStringLiteral("erreurs.erreur_generale"), {{QStringLiteral("details"), texteErreur(e)}}));
    }
}

QCoro::Task<> EcranListeAttente::_supprimerTout()
{
    QPointer<EcranListeAttente> garde(this);
    auto queue = _queue;
    // This question has a text besides its title, and names the action on its red button instead
    // of a plain yes, since it empties the whole queue and not just the filtered entries.
    DemandeConfirmation demande{
        .titre = traduire(QStringLiteral("synchronisation.messages.attention_suppression_complete")),
        .texte = traduire(QStringLiteral("synchronisation.messages.confirmer_suppression_complete")),
        .libelleRefus = traduire(QStringLiteral("commun.annuler")),
        .libelleConfirmation = traduire(QStringLiteral("synchronisation.messages.supprimer_tout")),
        .couleurConfirmation = rougeListeAttente};
    const bool oui = co_await DialogConfirmation::demander(this, std::move(demande));
    if (!oui || !garde)
        co_return;
    try {
        const qint64 nombre = co_await queue->supprimerTout();
        // Tested before the next call, which is a member function and would run on a destroyed
        // screen.
        if (!garde)
            co_return;
        // Here the list is read again explicitly, unlike after a cancellation. A reading error is
        // reported inside that call and does not throw here, so the message with the number
        // deleted still follows.
        co_await _chargerDonnees();
        HelperScreen::afficherSnackBarWarning(garde, traduire(QStringLiteral("synchronisation.messages.modifications_toutes_supprimees"),
                                                              {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(nombre)}}));
    } catch (const std::exception& e) {
        HelperScreen::afficherSnackBarErreur(
            garde, traduire(QStringLiteral("erreurs.erreur_generale"), {{QStringLiteral("details"), texteErreur(e)}}));
    }
}

void EcranListeAttente::_ouvrirHistorique()
{
    // The journal screen is created only once a navigator has been found to receive it; without
    // one, the click has no effect.
    if (auto* navigateur = NavigateurPages::de(this))
        navigateur->empiler(new JournalModificationsScreen);
}
