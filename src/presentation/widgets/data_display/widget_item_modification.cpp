/*
 * Builds a card widget for one journal entry, together with the date and colour helpers it draws
 * on. The constructor takes over the entry and two callbacks, then builds the header, which fills
 * the pointers that the toggle and the date refresh use later. The detail panel is built on the
 * first opening and afterwards shown or hidden. Header clicks, the chevron and the keyboard lead
 * to the same toggle, which emits a signal once the widgets are in their new state. The card does
 * not alter its entry: retry and cancel hand the entry's id to the callbacks.
 */
#include "presentation/widgets/data_display/widget_item_modification.h"

#include "entites/configuration_methodes.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/affichage_journal.h"
#include "presentation/widgets/pictogrammes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr std::int64_t microsParSecondeItem = 1000000;

// The 10-pixel dot; in progress is a ring over a pale fill.
QPixmap pastilleStatutItem(StatutSynchronisation statut)
{
    // Drawn at twice the size: the image has 20 by 20 real pixels, and the device pixel ratio of 2
    // lets the painter work in 10 by 10 logical units.
    const qreal echelle = 2;
    QPixmap image(QSize(10, 10) * echelle);
    image.setDevicePixelRatio(echelle);
    // A new pixmap holds undefined pixels, and the round dot leaves the corners uncovered, so they
    // are cleared first.
    image.fill(Qt::transparent);
    QPainter peintre(&image);
    peintre.setRenderHint(QPainter::Antialiasing);
    const QColor couleur = couleurStatutSynchronisation(statut);
    if (statut == StatutSynchronisation::enCours) {
        QColor fond = couleur;
        fond.setAlphaF(0.3);
        peintre.setBrush(fond);
        peintre.setPen(QPen(couleur, 2));
        // The pen is 2 wide and centred on the outline, one unit on either side, so a circle 8
        // wide placed at 1 covers 0 to 10, the same extent as the full dot below.
        peintre.drawEllipse(QRectF(1, 1, 8, 8));
    } else {
        peintre.setPen(Qt::NoPen);
        peintre.setBrush(couleur);
        peintre.drawEllipse(QRectF(0, 0, 10, 10));
    }
    return image;
}

// The button is returned without a parent: the caller owns it until a layout takes it. An empty
// cleInfo leaves it without a tooltip.
QToolButton* boutonItemModification(Pictogramme pictogramme, const QColor& couleur, const QString& cleInfo,
                                    const char* nom)
{
    auto* bouton = new QToolButton;
    bouton->setObjectName(QLatin1String(nom));
    bouton->setIcon(Pictogrammes::icone(pictogramme, couleur));
    bouton->setIconSize(QSize(18, 18));
    bouton->setAutoRaise(true);
    bouton->setFocusPolicy(Qt::StrongFocus);
    if (!cleInfo.isEmpty())
        bouton->setToolTip(traduire(cleInfo));
    return bouton;
}

// Long text is limited by capping the height: with a line spacing of 15 and 3 lines, the cap is 15
// * 3 + 2 = 47 pixels. A limit of 1 means neither wrapping nor cap. The full error passes 0 and
// turns wrapping back on itself, which gives wrapped text of free height.
QLabel* texteCoupeItem(const QString& texte, int lignesMax, const QString& nom)
{
    // Shop text stays plain text; the cut is left to the height limit and the elision below.
    auto* libelle = new QLabel;
    libelle->setObjectName(nom);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setWordWrap(lignesMax > 1);
    libelle->setText(texte);
    if (lignesMax > 1)
        libelle->setMaximumHeight(libelle->fontMetrics().lineSpacing() * lignesMax + 2);
    return libelle;
}

// One line of text cut with an ellipsis at the label's width.
class LibelleElideItem : public QLabel {
public:
    explicit LibelleElideItem(QString texte) : _complet(std::move(texte))
    {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(40);
        // Ignored makes the layout disregard the width the text asks for. Otherwise a long name
        // would widen the card, and each shortened text would change the wanted width in turn.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(_complet);
    }
    QString texteComplet() const { return _complet; }

protected:
    void resizeEvent(QResizeEvent* evenement) override
    {
        QLabel::resizeEvent(evenement);
        // Elides from the full text, not from what is shown, so a label that widens again gets its
        // words back.
        setText(fontMetrics().elidedText(_complet, Qt::ElideRight, width()));
    }

private:
    QString _complet;
};

} // namespace

// The gap is cut down to whole seconds, then divided by the largest unit that fits, rounding down:
// 119 s gives 1 minute, 3599 s gives 59 minutes, 86400 s gives 1 day. From 604800 s (7 days) on,
// or when the date lies after the reference and the gap is negative, the absolute form at the end
// is used.
QString formaterDateRelative(const DateHeure& date, std::optional<DateHeure> maintenant)
{
    const std::int64_t ecoule = date.microsecondesJusqua(maintenant.value_or(DateHeure::maintenant()));
    if (ecoule >= 0) {
        const std::int64_t secondes = ecoule / microsParSecondeItem;
        const auto texte = [](const char* cle, std::int64_t nombre) {
            return traduire(QLatin1String(cle), {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(nombre)}});
        };
        if (secondes < 60)
            return texte("commun.il_y_a_secondes", secondes);
        if (secondes < 3600)
            return texte("commun.il_y_a_minutes", secondes / 60);
        if (secondes < 86400)
            return texte("commun.il_y_a_heures", secondes / 3600);
        if (secondes < 7 * 86400)
            return texte("commun.il_y_a_jours", secondes / 86400);
    }
    return date.versLocale().versQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QColor couleurStatutSynchronisation(StatutSynchronisation statut)
{
    switch (statut) {
    case StatutSynchronisation::enAttente:
        return QColor(0xFF, 0x98, 0x00);
    case StatutSynchronisation::enCours:
        return QColor(0x21, 0x96, 0xF3);
    case StatutSynchronisation::synchronise:
        return QColor(0x4C, 0xAF, 0x50);
    case StatutSynchronisation::echec:
        return QColor(0xF4, 0x43, 0x36);
    // A cancelled entry leaves the switch and takes the final grey, as would a value outside the
    // enumeration. Without a default label, the compiler can warn when a status is added and has
    // no colour.
    case StatutSynchronisation::annule:
        break;
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

// The parameters are moved into the members before the body runs, so the body must read _entree
// and not entree.
WidgetItemModification::WidgetItemModification(JournalModification entree, ActionEntree onRetry,
                                               ActionEntree onAnnuler, QWidget* parent)
    : QFrame(parent), _entree(std::move(entree)), _onRetry(std::move(onRetry)), _onAnnuler(std::move(onAnnuler))
{
    setObjectName(QStringLiteral("itemModification"));
    // An entry without an id counts as 0, both in this property and in the id given to the
    // callbacks.
    setProperty("idEntree", QVariant::fromValue<qlonglong>(_entree.id.value_or(0)));
    setFocusPolicy(Qt::StrongFocus);
    const bool enEchec = _entree.statut == StatutSynchronisation::echec;
    // The selector uses the object name, so the border does not spread to the child widgets. The
    // focus rule is more specific and wins over the red or grey border.
    setStyleSheet(QStringLiteral("#itemModification { border: 1px solid %1; border-radius: 6px; background: white; }"
                                 "#itemModification:focus { border: 2px solid #2196F3; }")
                      .arg(enEchec ? QStringLiteral("rgba(244,67,54,0.5)") : QStringLiteral("#E0E0E0")));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(10, 8, 10, 8);
    colonne->setSpacing(6);
    // Has to come before a call to basculer or actualiserDate: it sets _chevron and _date, which
    // those methods use without a null check.
    _entete = _construireEntete();
    colonne->addWidget(_entete);
    const QString erreur = _entree.messageErreur.value_or(QString());
    // _erreurCourte stays null when the message is missing or empty, which is why basculer tests
    // it.
    if (!erreur.isEmpty()) {
        _erreurCourte = texteCoupeItem(erreur, 2, QStringLiteral("erreurCourte"));
        _erreurCourte->setStyleSheet(QStringLiteral("color: #F44336; font-size: 11px;"));
        colonne->addWidget(_erreurCourte);
    }
}

QWidget* WidgetItemModification::_construireEntete()
{
    auto* entete = new QWidget;
    auto* ligne = new QHBoxLayout(entete);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(8);

    auto* pastille = new QLabel;
    pastille->setObjectName(QStringLiteral("pastilleStatut"));
    pastille->setPixmap(pastilleStatutItem(_entree.statut));
    ligne->addWidget(pastille);

    auto* textes = new QVBoxLayout;
    textes->setSpacing(0);
    auto* nom = new LibelleElideItem(_entree.nomEntite);
    nom->setObjectName(QStringLiteral("nomEntite"));
    QFont gras = nom->font();
    gras.setBold(true);
    nom->setFont(gras);
    auto* champ = new LibelleElideItem(AffichageJournal::libelleChamp(_entree.champModifie));
    champ->setObjectName(QStringLiteral("champModifie"));
    champ->setStyleSheet(QStringLiteral("color: #616161;"));
    textes->addWidget(nom);
    textes->addWidget(champ);
    if (_entree.boutiqueQuittee) {
        // Typed for a shop the profile no longer names: held for that shop, never sent elsewhere.
        auto* boutique = new LibelleElideItem(AffichageJournal::boutiqueRetenue(_entree.libelleBoutique));
        boutique->setObjectName(QStringLiteral("boutiqueRetenue"));
        boutique->setStyleSheet(QStringLiteral("color: #E65100;"));
        textes->addWidget(boutique);
    }
    // The stretch of 1 gives the spare width to the texts and so pushes the date and the buttons
    // to the right edge.
    ligne->addLayout(textes, 1);

    _date = new QLabel(formaterDateRelative(_entree.dateModification));
    _date->setObjectName(QStringLiteral("dateRelative"));
    _date->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 11px;"));
    ligne->addWidget(_date);

    const qint64 id = _entree.id.value_or(0);
    // An entry held for a shop the profile has left gets no retry button, even when the entry
    // itself could be retried.
    if (_entree.peutEtreRetentee() && !_entree.boutiqueQuittee) {
        auto* retry = boutonItemModification(Pictogramme::rafraichir, QColor(0x21, 0x96, 0xF3),
                                             QStringLiteral("synchronisation.relancer"), "boutonRetry");
        // The callback is tested because calling an empty std::function throws. With the card as
        // context, the connection ends when the card is destroyed.
        connect(retry, &QToolButton::clicked, this, [this, id] {
            if (_onRetry)
                _onRetry(id);
        });
        ligne->addWidget(retry);
    } else {
        // The slot stays, so that dates and buttons line up from one card to the next.
        const std::unique_ptr<QToolButton> mesure(boutonItemModification(Pictogramme::rafraichir, {}, {}, ""));
        ligne->addSpacing(mesure->sizeHint().width());
    }
    // Waiting and failed entries can be cancelled; one that is in progress, synchronised or
    // already cancelled shows no button.
    if (_entree.statut == StatutSynchronisation::enAttente || _entree.statut == StatutSynchronisation::echec) {
        auto* annuler = boutonItemModification(Pictogramme::fermer, QColor(0xF4, 0x43, 0x36),
                                               QStringLiteral("commun.annuler"), "boutonAnnuler");
        connect(annuler, &QToolButton::clicked, this, [this, id] {
            if (_onAnnuler)
                _onAnnuler(id);
        });
        ligne->addWidget(annuler);
    }
    _chevron = boutonItemModification(Pictogramme::flecheBas, QColor(0x75, 0x75, 0x75), {}, "chevron");
    _chevron->setFocusPolicy(Qt::NoFocus); // the card itself takes Space
    connect(_chevron, &QToolButton::clicked, this, &WidgetItemModification::basculer);
    ligne->addWidget(_chevron);
    return entete;
}

// Reads _entree once, at the first opening; the panel is not rebuilt afterwards. It has no parent
// until basculer adds it to the card's layout.
QWidget* WidgetItemModification::_construireDetails()
{
    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("detailsModification"));
    auto* colonne = new QVBoxLayout(details);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* separateur = new QFrame;
    separateur->setFrameShape(QFrame::HLine);
    separateur->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    colonne->addWidget(separateur);

    const QString erreur = _entree.messageErreur.value_or(QString());
    if (!erreur.isEmpty()) {
        auto* boite = texteCoupeItem(erreur, 0, QStringLiteral("erreurComplete"));
        boite->setWordWrap(true);
        boite->setStyleSheet(QStringLiteral("color: #C62828; background: #FFEBEE; border-radius: 4px; padding: 6px;"));
        colonne->addWidget(boite);
    }

    // A missing value and an empty one both show as a dash.
    const auto valeurOuTiret = [](const std::optional<QString>& v) {
        return v && !v->isEmpty() ? AffichageJournal::valeurLocale(*v) : QStringLiteral("-");
    };
    const QString boutique =
        _entree.idShop ? traduire(QStringLiteral("commun.boutique_id"), {{QStringLiteral("id"), QString::number(*_entree.idShop)}})
                       : traduire(QStringLiteral("commun.toutes_boutiques"));
    const QString methode =
        _entree.methodeSynchronisation ? libelle(*_entree.methodeSynchronisation) : QStringLiteral("-");
    // The row order decides the object names: the old value is valeurDetail0, the new one
    // valeurDetail1. The attempts row carries its count in the title, so its second part is empty
    // and the loop creates no value label for it.
    const QList<std::pair<QString, QString>> lignes{
        {traduire(QStringLiteral("commun.colonnes.ancienne_valeur")), valeurOuTiret(_entree.ancienneValeur)},
        {traduire(QStringLiteral("commun.colonnes.nouvelle_valeur")), valeurOuTiret(_entree.nouvelleValeur)},
        {traduire(QStringLiteral("synchronisation.boutique")), boutique},
        {traduire(QStringLiteral("commun.colonnes.methode")), methode},
        {traduire(QStringLiteral("synchronisation.tentatives"),
                  {{QStringLiteral("count"), QVariant::fromValue<qlonglong>(_entree.nombreTentatives)}}),
         QString()}};
    auto* grille = new QGridLayout;
    grille->setColumnMinimumWidth(0, 140);
    grille->setColumnStretch(1, 1);
    for (int i = 0; i < lignes.size(); ++i) {
        auto* titre = new QLabel(lignes[i].first);
        titre->setStyleSheet(QStringLiteral("color: #757575;"));
        grille->addWidget(titre, i, 0, Qt::AlignTop);
        if (!lignes[i].second.isEmpty())
            grille->addWidget(texteCoupeItem(lignes[i].second, 3, QStringLiteral("valeurDetail%1").arg(i)), i, 1);
    }
    colonne->addLayout(grille);
    return details;
}

void WidgetItemModification::basculer()
{
    _deplie = !_deplie;
    // The panel is created when first needed, so a card that stays closed does not pay for its
    // widgets.
    if (_deplie && !_details) {
        _details = _construireDetails();
        layout()->addWidget(_details);
    }
    if (_details)
        _details->setVisible(_deplie);
    // The short error gives way while the panel is open, because the panel repeats the message in
    // full.
    if (_erreurCourte)
        _erreurCourte->setVisible(!_deplie);
    _chevron->setIcon(Pictogrammes::icone(_deplie ? Pictogramme::flecheHaut : Pictogramme::flecheBas, QColor(0x75, 0x75, 0x75)));
    // Emitted last, so a slot that calls estDeplie or looks at the widgets finds the new state.
    Q_EMIT depliageChange(_deplie);
}

// The card has no timer of its own, so its owner has to call this. The text often stays the same
// between calls: an entry 190 s old and one 230 s old both read 3 minutes.
void WidgetItemModification::actualiserDate()
{
    const QString texte = formaterDateRelative(_entree.dateModification);
    if (texte != _date->text())
        _date->setText(texte);
}

// The event position and the header's geometry are both relative to the card, so they can be
// compared directly. This holds as long as _entete is a direct child of the card.
void WidgetItemModification::mouseReleaseEvent(QMouseEvent* evenement)
{
    // The buttons take their own clicks; the rest of the header opens or closes the card.
    if (evenement->button() == Qt::LeftButton && _entete->geometry().contains(evenement->position().toPoint()))
        basculer();
    QFrame::mouseReleaseEvent(evenement);
}

void WidgetItemModification::keyPressEvent(QKeyEvent* evenement)
{
    // A handled key does not reach the base class, so the event stays accepted and is not passed
    // on to the parent widget.
    if (evenement->key() == Qt::Key_Space || evenement->key() == Qt::Key_Return || evenement->key() == Qt::Key_Enter) {
        basculer();
        return;
    }
    QFrame::keyPressEvent(evenement);
}
