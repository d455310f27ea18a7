/*
 * Lets the user pick one value in each chosen attribute group and hands the picks back through a
 * coroutine. _selection is the central state: _separerGroupes splits the loaded groups into active
 * and available ones according to it, and _remplir draws cards for the former and an add list for
 * the latter. Adding or removing a group changes _selection first, then splits, then redraws, and
 * this order must be kept. Adding also starts a timed chain that scrolls to the new card and opens
 * its list. Validating stores the result that demander reads after closing.
 */
#include "presentation/screens/declinaisons/dialog_selection_attributs.h"

#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/blocs/attributs_bloc.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One frame at 60 images a second.
constexpr int imageAttributs = 16;

QIcon pastilleAttribut(const QColor& couleur)
{
    QPixmap image(20, 20);
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    // The half-pixel inset centres the one-pixel border on whole pixels: the rectangle runs from
    // 0.5 to 19.5, so its stroke covers 0 to 20 and is not cut off by the image edge.
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1));
    peintre.setBrush(couleur);
    peintre.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 4, 4);
    return QIcon(image);
}

void trierGroupesAttributs(QList<GroupeAttribut>& groupes)
{
    // Case is ignored, and the stable sort keeps groups whose names differ only in case in the
    // order they were loaded.
    std::stable_sort(groupes.begin(), groupes.end(), [](const GroupeAttribut& a, const GroupeAttribut& b) {
        return a.nomGroupe.toLower() < b.nomGroupe.toLower();
    });
}

} // namespace

DialogSelectionAttributs::DialogSelectionAttributs(std::shared_ptr<AttributsBloc> bloc,
                                                   QList<AttributProduit> attributsInitiaux, QWidget* parent)
    : DialogSelectionValeurs(QStringLiteral("commun.selection_attributs"), parent),
      _bloc(std::move(bloc)),
      _attributsInitiaux(std::move(attributsInitiaux))
{
    setObjectName(QStringLiteral("dialogSelectionAttributs"));
    // A holder already loaded opens the dialog ready; a fresh load is asked in every case.
    if (const auto* charge = std::get_if<AttributsChargees>(&_bloc->etat())) {
        // The groups must be in place before the choice is initialised, since the starting values
        // are matched against them.
        _groupes = charge->groupes;
        _initialiserValeursSelectionnees();
        _terminerChargement();
    }
    // Listening starts before the load is requested, so a state emitted in answer to it cannot be
    // missed.
    _bloc->ecouter(this, [this](const AttributsState& etat) { _appliquerEtat(etat); });
    _bloc->add(ChargerAttributs{.forcerSynchronisation = false, .seulementGroupes = false, .avecValeurs = true});
    _redessiner();
}

QCoro::Task<std::optional<QList<AttributProduit>>> DialogSelectionAttributs::demander(
    QWidget* parent, std::shared_ptr<AttributsBloc> bloc, QList<AttributProduit> attributsInitiaux)
{
    auto* dialogue = new DialogSelectionAttributs(std::move(bloc), std::move(attributsInitiaux), parent);
    dialogue->open();
    // Destroyed before it answers (its window goes first): nothing chosen.
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    // Without a result the dialog no longer exists, so the pointer must not be touched from here
    // on.
    if (!resultat)
        co_return std::nullopt;
    // The answer is copied out before deletion is scheduled. Any close other than Accepted gives
    // nullopt, whereas validating with no value chosen gives an empty list.
    std::optional<QList<AttributProduit>> reponse = *resultat == QDialog::Accepted ? dialogue->_resultat : std::nullopt;
    dialogue->deleteLater();
    co_return reponse;
}

QColor DialogSelectionAttributs::couleurPastille(const QString& texte)
{
    QString chiffres = texte;
    chiffres.remove(u'#');
    // "#FF8000" becomes "FFFF8000", an opaque orange; eight digits such as "80FF0000" keep their
    // own alpha, here a half-transparent red.
    if (chiffres.size() == 6)
        chiffres.prepend(QStringLiteral("FF"));
    bool lu = false;
    const qulonglong valeur = chiffres.toULongLong(&lu, 16);
    if (!lu || chiffres.isEmpty())
        return QColor(0x9E, 0x9E, 0x9E);
    // The mask keeps the low 32 bits when more than eight digits were read, and fromRgba keeps the
    // alpha, which the QColor constructor taking a QRgb would ignore.
    return QColor::fromRgba(static_cast<QRgb>(valeur & 0xFFFFFFFFull));
}

QString DialogSelectionAttributs::libelleGroupe(const GroupeAttribut& groupe)
{
    if (groupe.nomPublicGroupe.isEmpty() || groupe.nomPublicGroupe == groupe.nomGroupe)
        return groupe.nomGroupe;
    return groupe.nomGroupe + QStringLiteral(" (") + groupe.nomPublicGroupe + u')';
}

QList<AttributProduit> DialogSelectionAttributs::attributsSelectionnes() const
{
    QList<AttributProduit> attributs;
    for (const auto& [idGroupe, idValeur] : _selection) {
        const GroupeAttribut* groupe = _groupe(idGroupe);
        // A group that was added but has no value yet contributes nothing, nor does one missing
        // from the loaded groups.
        if (!idValeur || !groupe)
            continue;
        for (const ValeurAttribut& v : groupe->valeurs) {
            if (v.idValeurAttribut == *idValeur) {
                attributs.append(AttributProduit{.idAttribut = v.idValeurAttribut,
                                                 .idGroupeAttribut = groupe->idGroupeAttribut,
                                                 .nomGroupeAttribut = groupe->nomGroupe,
                                                 .nomPublicGroupe = QString(),
                                                 .nomAttribut = v.nom,
                                                 .couleur = v.couleur});
                break;
            }
        }
    }
    return attributs;
}

QComboBox* DialogSelectionAttributs::listeValeurs(qint64 idGroupe) const
{
    // The card is searched by object name at each call, so the answer follows the cards currently
    // drawn. A group without values has a label in place of this list, which gives nullptr.
    QWidget* c = carte(idGroupe);
    return c ? c->findChild<QComboBox*>(QStringLiteral("listeValeurs")) : nullptr;
}

QWidget* DialogSelectionAttributs::carte(qint64 idGroupe) const
{
    return _defilement() ? _defilement()->findChild<QWidget*>(QStringLiteral("carte_%1").arg(idGroupe)) : nullptr;
}

void DialogSelectionAttributs::_appliquerEtat(const AttributsState& etat)
{
    const auto* charge = std::get_if<AttributsChargees>(&etat);
    // States other than a loaded one leave the dialog as it is, and a load that ends after closing
    // is ignored.
    if (!charge || ferme())
        return;
    _groupes = charge->groupes;
    _initialiserValeursSelectionnees();
    _terminerChargement();
    _redessiner();
}

void DialogSelectionAttributs::_initialiserValeursSelectionnees()
{
    // Each load starts again from _attributsInitiaux, so groups added and values picked in the
    // meantime are dropped. A starting value is placed by looking for its id among the groups'
    // values, not by its own group id; one found nowhere is left out. Starting values 5 and 6 of
    // group 1 with 9 of group 2 between them give (1, 6), (2, 9).
    _selection.clear();
    for (const AttributProduit& a : _attributsInitiaux) {
        for (const GroupeAttribut& g : _groupes) {
            const bool contient = std::any_of(g.valeurs.cbegin(), g.valeurs.cend(), [&](const ValeurAttribut& v) {
                return v.idValeurAttribut == a.idAttribut;
            });
            if (!contient)
                continue;
            // Two values of one group: the later wins, the group keeps its place.
            auto place = std::find_if(_selection.begin(), _selection.end(),
                                      [&](const auto& e) { return e.first == g.idGroupeAttribut; });
            if (place != _selection.end())
                place->second = a.idAttribut;
            else
                _selection.append({g.idGroupeAttribut, a.idAttribut});
            break;
        }
    }
    _separerGroupes();
}

void DialogSelectionAttributs::_separerGroupes()
{
    _groupesActifs.clear();
    _groupesDisponibles.clear();
    for (const GroupeAttribut& g : _groupes) {
        // Being in _selection is enough to be active, even with no value chosen, so a group just
        // added moves to the cards at once.
        const bool actif = std::any_of(_selection.cbegin(), _selection.cend(),
                                       [&](const auto& e) { return e.first == g.idGroupeAttribut; });
        (actif ? _groupesActifs : _groupesDisponibles).append(g);
    }
    trierGroupesAttributs(_groupesActifs);
    trierGroupesAttributs(_groupesDisponibles);
}

const GroupeAttribut* DialogSelectionAttributs::_groupe(qint64 id) const
{
    for (const GroupeAttribut& g : _groupes) {
        // The pointer leads into _groupes and is good only until the next loaded state replaces
        // that list.
        if (g.idGroupeAttribut == id)
            return &g;
    }
    return nullptr;
}

void DialogSelectionAttributs::_remplir(QVBoxLayout* cartes, QVBoxLayout* ajout)
{
    if (!_groupesActifs.isEmpty()) {
        cartes->addWidget(_entete(QStringLiteral("commun.attributs_actifs")));
        for (const GroupeAttribut& g : _groupesActifs)
            cartes->addWidget(_construireCarteAttribut(g));
    }
    if (_groupesDisponibles.isEmpty())
        return;
    ajout->addWidget(_entete(QStringLiteral("commun.ajouter_attribut")));
    QList<std::pair<QString, qint64>> items;
    for (const GroupeAttribut& g : _groupesDisponibles)
        items.append({libelleGroupe(g), g.idGroupeAttribut});
    // The counter grows with each added group, so the add list bears a new object name after each
    // addition.
    ajout->addWidget(_listeAjout(QStringLiteral("dropdown_attr_%1").arg(_compteurDropdown),
                                 QStringLiteral("commun.selectionner_attribut"), items,
                                 [this](qint64 id) { _ajouterGroupe(id); }));
}

QWidget* DialogSelectionAttributs::_construireCarteAttribut(const GroupeAttribut& groupe)
{
    // The callbacks capture the id, not the group: the reference points into _groupesActifs, which
    // _separerGroupes clears and refills.
    const qint64 idGroupe = groupe.idGroupeAttribut;
    QWidget* carte = _carte(libelleGroupe(groupe), QStringLiteral("carte_%1").arg(idGroupe),
                            [this, idGroupe] { _retirerGroupe(idGroupe); });
    // The cast is unchecked and relies on _carte giving its widget a QVBoxLayout.
    auto* colonne = static_cast<QVBoxLayout*>(carte->layout());
    if (groupe.valeurs.isEmpty()) {
        auto* aucune =
            new QLabel(QStringLiteral("-- ") + traduire(QStringLiteral("commun.aucune_valeur_disponible")) + QStringLiteral(" --"));
        aucune->setObjectName(QStringLiteral("aucuneValeur"));
        aucune->setStyleSheet(QStringLiteral("color: #9E9E9E; font-style: italic;"));
        colonne->addWidget(aucune);
        return carte;
    }
    auto* liste = new QComboBox;
    liste->setObjectName(QStringLiteral("listeValeurs"));
    liste->setPlaceholderText(traduire(QStringLiteral("commun.choisir_valeur_existante")));
    liste->setIconSize(QSize(20, 20));
    liste->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    liste->setMinimumContentsLength(20);
    liste->view()->setTextElideMode(Qt::ElideRight);
    std::optional<qint64> choisie;
    for (const auto& [id, valeur] : _selection) {
        if (id == idGroupe)
            choisie = valeur;
    }
    for (const ValeurAttribut& v : groupe.valeurs) {
        if (groupe.estGroupeCouleur && v.couleur && !v.couleur->isEmpty())
            liste->addItem(pastilleAttribut(couleurPastille(*v.couleur)), v.nom, v.idValeurAttribut);
        else
            liste->addItem(v.nom, v.idValeurAttribut);
    }
    // Index -1 leaves the placeholder text showing, both for a group without a choice and for a
    // chosen id that findData does not find.
    liste->setCurrentIndex(choisie ? liste->findData(*choisie) : -1);
    // The activated signal comes from user action only, so the setCurrentIndex above does not
    // write back into _selection. Picking a value changes no group's place, hence no split or
    // redraw here.
    connect(liste, &QComboBox::activated, this, [this, liste, idGroupe](int index) {
        if (index < 0)
            return;
        for (auto& [id, valeur] : _selection) {
            if (id == idGroupe)
                valeur = liste->itemData(index).toLongLong();
        }
    });
    colonne->addWidget(liste);
    return carte;
}

void DialogSelectionAttributs::_ajouterGroupe(qint64 idGroupe)
{
    const auto trouve = std::find_if(_groupesDisponibles.cbegin(), _groupesDisponibles.cend(),
                                     [&](const GroupeAttribut& g) { return g.idGroupeAttribut == idGroupe; });
    if (trouve == _groupesDisponibles.cend())
        return;
    // Read before _separerGroupes, which rebuilds _groupesDisponibles and leaves the iterator
    // invalid.
    const bool avecValeurs = !trouve->valeurs.isEmpty();
    // Appending puts the group last in the answer too, whatever its alphabetical place among the
    // cards.
    _selection.append({idGroupe, std::nullopt});
    _separerGroupes();
    ++_compteurDropdown;
    _idGroupeAScroller = idGroupe;
    _idGroupeAOuvrir = avecValeurs ? std::optional<qint64>(idGroupe) : std::nullopt;
    _redessiner();
    // With no value list to open, the keyboard focus goes to the card's remove button.
    if (QWidget* c = carte(idGroupe); c && !avecValeurs)
        c->findChild<QWidget*>(QStringLiteral("retirer"))->setFocus();
    // Waiting one frame gives the new card a chance to be laid out before its position is
    // measured; the dialog may close in that time, hence the second check.
    QTimer::singleShot(imageAttributs, this, [this, avecValeurs] {
        if (_estOuvert())
            _scrollerPuisOuvrirDropdown(avecValeurs);
    });
}

void DialogSelectionAttributs::_retirerGroupe(qint64 idGroupe)
{
    // The chosen value goes with the entry, so a group added again starts empty and at the end of
    // the order.
    _selection.erase(std::remove_if(_selection.begin(), _selection.end(), [&](const auto& e) { return e.first == idGroupe; }),
                     _selection.end());
    _separerGroupes();
    _redessiner();
    if (QComboBox* liste = listeAjout())
        liste->setFocus();
}

void DialogSelectionAttributs::_scrollerPuisOuvrirDropdown(bool avecValeurs)
{
    // Taking the id and clearing it together makes each addition scroll once at most.
    const std::optional<qint64> id = std::exchange(_idGroupeAScroller, std::nullopt);
    QWidget* c = id ? carte(*id) : nullptr;
    if (!c) {
        if (avecValeurs)
            _ouvrirDropdownAuto(0);
        return;
    }
    QScrollBar* barre = _defilement()->verticalScrollBar();
    auto* animation = new QPropertyAnimation(barre, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(barre->value());
    // The card's top is measured in the scrolled content and held within the bar's range: a card
    // at 900 with a maximum of 640 scrolls to 640.
    const int cible = std::clamp(c->mapTo(_defilement()->widget(), QPoint(0, 0)).y(), barre->minimum(), barre->maximum());
    animation->setEndValue(cible);
    // The list opens only once scrolling has ended, so its popup is placed against the card's
    // final position.
    connect(animation, &QPropertyAnimation::finished, this, [this, avecValeurs] {
        if (_estOuvert() && avecValeurs)
            _ouvrirDropdownAuto(0);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void DialogSelectionAttributs::_ouvrirDropdownAuto(int tentative)
{
    // Attempts 0 to 10 look for a usable list, one frame of 16 ms apart; the call numbered 11
    // gives up, about 176 ms after the first, and forgets the group.
    if (!_estOuvert() || tentative >= tentativesOuverture || !_idGroupeAOuvrir) {
        _idGroupeAOuvrir.reset();
        return;
    }
    QComboBox* liste = listeValeurs(*_idGroupeAOuvrir);
    // A list that is not yet visible or has no width cannot place its popup properly, so another
    // attempt is scheduled.
    if (!liste || liste->count() == 0 || !liste->isVisible() || liste->width() <= 0) {
        QTimer::singleShot(imageAttributs, this, [this, tentative] { _ouvrirDropdownAuto(tentative + 1); });
        return;
    }
    // Cleared before the popup is shown, so a later attempt stops at the guard above instead of
    // opening it again.
    _idGroupeAOuvrir.reset();
    liste->setFocus();
    liste->showPopup();
}

void DialogSelectionAttributs::_validerEtFermer()
{
    // The result has to be stored before accept(), because demander reads it once the dialog has
    // closed.
    _resultat = attributsSelectionnes();
    accept();
}
