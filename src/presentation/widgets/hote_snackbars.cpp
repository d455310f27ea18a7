/*
 * Queues snackbar requests and shows them over a window one after another. A request goes from
 * afficher() to the queue, then _afficherSuivante() builds its frame; the timer, a button, Escape,
 * masquer() or the end of its page leads to _fermer(), which brings the next one through the event
 * loop. _affichee tells whether the place is taken, and both ends of that path rely on it.
 */
#include "presentation/widgets/hote_snackbars.h"

#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int largeurSnackBar = 450;
constexpr int margeBasSnackBar = 24;
// One value for all windows, changed through definirDureeParDefaut(). It does not alter the
// duration a DemandeSnackBar starts with.
std::chrono::milliseconds dureeParDefautSnackBars{1000};

// Keeps at most `lignesMax` lines, the last one marked as cut.
QString limiterLignesSnackBar(const QString& texte, int lignesMax)
{
    if (lignesMax <= 0)
        return texte;
    QStringList lignes = texte.split(u'\n');
    if (lignes.size() <= lignesMax)
        return texte;
    // Five lines with a limit of 3 give the first three, the third ending in "…". Only line breaks
    // in the text count here; lines made by wrapping are bounded by the label's height.
    lignes = lignes.mid(0, lignesMax);
    lignes.last() += QStringLiteral("…");
    return lignes.join(u'\n');
}

// Escape on a focused persistent snackbar dismisses it.
class CadreSnackBar : public QFrame {
public:
    std::function<void()> surEchap;

protected:
    void keyPressEvent(QKeyEvent* evenement) override
    {
        if (evenement->key() == Qt::Key_Escape && surEchap) {
            surEchap();
            return;
        }
        QFrame::keyPressEvent(evenement);
    }
};

} // namespace

HoteSnackBars::HoteSnackBars(QWidget* fenetre) : QObject(fenetre), _fenetre(fenetre), _minuterie(new QTimer(this))
{
    // pour() finds the host by this name; without it each request would make another host for the
    // window.
    setObjectName(QStringLiteral("hoteSnackBars"));
    _minuterie->setSingleShot(true);
    connect(_minuterie, &QTimer::timeout, this, [this] {
        // The timer runs for each snackbar, so its end must be ignored for one that waits for the
        // user.
        if (!_persistante)
            _fermer();
    });
    _fenetre->installEventFilter(this);
}

HoteSnackBars* HoteSnackBars::pour(QWidget* page)
{
    QWidget* fenetre = page->window();
    // Direct children only: a dialog parented to this window is a window with a host of its own,
    // which a deeper search could return instead.
    if (auto* hote = fenetre->findChild<HoteSnackBars*>(QStringLiteral("hoteSnackBars"), Qt::FindDirectChildrenOnly))
        return hote;
    return new HoteSnackBars(fenetre);
}

std::chrono::milliseconds HoteSnackBars::dureeParDefaut()
{
    return dureeParDefautSnackBars;
}

void HoteSnackBars::definirDureeParDefaut(std::chrono::milliseconds duree)
{
    dureeParDefautSnackBars = duree;
}

quint64 HoteSnackBars::afficher(DemandeSnackBar demande)
{
    // Numbers start at 1, which leaves 0 to mean that nothing is shown.
    const quint64 numero = ++_dernierNumero;
    _enAttente.append({numero, std::move(demande)});
    if (!_affichee)
        _afficherSuivante();
    return numero;
}

void HoteSnackBars::masquer(quint64 numero)
{
    if (_affichee && _numeroAffichee == numero) {
        _fermer();
        return;
    }
    // A number already shown and closed, or unknown, matches nothing and has no effect.
    _enAttente.removeIf([numero](const DemandeNumerotee& d) { return d.numero == numero; });
}

void HoteSnackBars::_afficherSuivante()
{
    // Drops requests whose page has gone until a live one comes first; those further back are
    // tested when their turn comes. The connection to the page below relies on this.
    while (!_enAttente.isEmpty() && !_enAttente.first().demande.page)
        _enAttente.removeFirst();
    if (_enAttente.isEmpty())
        return;
    // Read before takeFirst() removes the entry.
    const quint64 numero = _enAttente.first().numero;
    const DemandeSnackBar demande = _enAttente.takeFirst().demande;

    auto* cadre = new CadreSnackBar;
    // A child of the window and not of the page, so it floats over the whole window outside any
    // layout.
    cadre->setParent(_fenetre);
    cadre->setObjectName(QStringLiteral("snackBar"));
    cadre->setFixedWidth(largeurSnackBar);
    cadre->setAttribute(Qt::WA_StyledBackground);
    cadre->setStyleSheet(QStringLiteral("#snackBar { background-color: %1; border-radius: 8px; }"
                                        "#snackBar QLabel { color: white; }"
                                        "#snackBar QPushButton, #snackBar QToolButton { background: transparent;"
                                        " border: none; color: white; font-weight: bold; padding: 4px 8px; }"
                                        "#snackBar QPushButton:focus, #snackBar QToolButton:focus {"
                                        " border: 1px solid white; border-radius: 4px; }")
                             .arg(demande.fond.name(QColor::HexArgb)));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(16, 12, 16, 12);
    auto* texte = new QLabel(limiterLignesSnackBar(demande.texte, demande.lignesMax));
    texte->setObjectName(QStringLiteral("texteSnackBar"));
    // Plain text, so a message containing "<" or a tag is shown as written.
    texte->setTextFormat(Qt::PlainText);
    texte->setWordWrap(true);
    texte->setAlignment(Qt::AlignCenter);
    // Wrapping can add lines beyond the limit, so the height is capped too: 3 lines at a spacing
    // of 16 px give 48 px.
    if (demande.lignesMax > 0)
        texte->setMaximumHeight(texte->fontMetrics().lineSpacing() * demande.lignesMax);
    rangee->addWidget(texte, 1);

    _persistante = static_cast<bool>(demande.action);
    if (_persistante) {
        auto* ok = new QPushButton(demande.libelleAction.isEmpty() ? QStringLiteral("OK") : demande.libelleAction);
        ok->setObjectName(QStringLiteral("actionSnackBar"));
        ok->setFlat(true);
        const std::function<void()> action = demande.action;
        // Closed before the action runs, so the place is free: if the action asks for C while B
        // waits, C is queued behind B and B is shown.
        connect(ok, &QPushButton::clicked, this, [this, action] {
            _fermer();
            action();
        });
        rangee->addWidget(ok);
        auto* fermer = new QToolButton;
        fermer->setObjectName(QStringLiteral("fermerSnackBar"));
        fermer->setIcon(Pictogrammes::icone(Pictogramme::fermer, Qt::white));
        fermer->setAutoRaise(true);
        fermer->setToolTip(traduire(QStringLiteral("commun.fermer")));
        fermer->setAccessibleName(traduire(QStringLiteral("commun.fermer")));
        connect(fermer, &QToolButton::clicked, this, [this] { _fermer(); });
        rangee->addWidget(fermer);
        cadre->surEchap = [this] { _fermer(); };
        // Focus by the Tab key lets the frame receive Escape, without a click on it taking the
        // focus.
        cadre->setFocusPolicy(Qt::TabFocus);
    }

    _affichee = cadre;
    _numeroAffichee = numero;
    _pageAffichee = demande.page;
    // The frame is the context, so the connection ends with it and the page's later destruction
    // cannot close another snackbar.
    connect(demande.page.data(), &QObject::destroyed, cadre, [this] { _fermer(); });
    // Needs _affichee, set just above, and comes before show() so that the frame appears in its
    // place.
    _placer();
    cadre->show();
    cadre->raise();
    _minuterie->start(demande.duree);
    if (demande.onAffichee)
        demande.onAffichee(cadre);
}

// The single way off the screen for all causes. It may be called with nothing shown.
void HoteSnackBars::_fermer()
{
    _minuterie->stop();
    if (_affichee) {
        _affichee->hide();
        // Deleted later because the call may come from the frame's own key event or from one of
        // its buttons.
        _affichee->deleteLater();
    }
    _affichee = nullptr;
    _numeroAffichee = 0;
    _pageAffichee = nullptr;
    _persistante = false;
    // The next one once this event is over, so that a snackbar asked by the closing action
    // takes its turn behind those already waiting.
    QTimer::singleShot(0, this, [this] {
        // A request made in the meantime may already have taken the place.
        if (!_affichee)
            _afficherSuivante();
    });
}

void HoteSnackBars::_placer()
{
    if (!_affichee)
        return;
    _affichee->adjustSize();
    // In a window of 1000 by 700, a snackbar 60 px high goes to x = (1000 - 450) / 2 = 275 and y =
    // 700 - 60 - 24 = 616. In one 400 px wide, x would be -25 and is brought back to 0.
    const int x = (_fenetre->width() - _affichee->width()) / 2;
    const int y = _fenetre->height() - _affichee->height() - margeBasSnackBar;
    _affichee->move(qMax(0, x), qMax(0, y));
}

bool HoteSnackBars::eventFilter(QObject* objet, QEvent* evenement)
{
    if (objet == _fenetre && evenement->type() == QEvent::Resize)
        _placer();
    return QObject::eventFilter(objet, evenement);
}
