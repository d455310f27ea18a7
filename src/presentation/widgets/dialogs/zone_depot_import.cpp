/*
 * Builds a centred column of icon, texts and two buttons, and switches it between a resting and a
 * hover look. The drag events drive the switch: entering with URLs turns hover on, leaving or
 * dropping turns it off, and they go through _definirSurvol, which restyles the frame, hides or
 * shows the secondary widgets and emits survolChange. A drop then emits fichierDepose with a path;
 * the file itself is not opened here. The buttons get no click handler here: they are reached
 * through the accessors.
 */
#include "presentation/widgets/dialogs/zone_depot_import.h"

#include "presentation/widgets/dialogs/couleurs_import.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QColor grisDepot(0xFF9E9E9E);

// The label has no parent yet: adding it to the zone's layout gives it one. Plain text keeps a
// translation holding "<" or "&" from being read as rich text.
QLabel* texteDepotImport(const QString& texte, const QString& style)
{
    auto* libelle = new QLabel(texte);
    libelle->setTextFormat(Qt::PlainText);
    libelle->setAlignment(Qt::AlignCenter);
    libelle->setWordWrap(true);
    libelle->setStyleSheet(style);
    return libelle;
}

} // namespace

ZoneDepotImport::ZoneDepotImport(QWidget* parent) : QFrame(parent)
{
    // The style sheets in _definirSurvol select on this name. QLabel is a QFrame too, so a bare
    // QFrame rule would also draw the border around each label.
    setObjectName(QStringLiteral("zoneDepotImport"));
    setAcceptDrops(true);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 24, 24, 24);
    colonne->setSpacing(12);
    colonne->addStretch(1);
    _icone = new QLabel;
    _icone->setAlignment(Qt::AlignCenter);
    colonne->addWidget(_icone);
    _instructions = texteDepotImport(QString(), QStringLiteral("font-size: 15px;"));
    colonne->addWidget(_instructions);
    _selectionner = new QPushButton(Pictogrammes::icone(Pictogramme::dossierOuvert, Qt::white),
                                    traduire(QStringLiteral("import.selectionner_fichier")));
    _selectionner->setObjectName(QStringLiteral("boutonSelectionnerFichier"));
    // In a dialog, an auto-default button can be pressed by Enter; neither button here takes that
    // role.
    _selectionner->setAutoDefault(false);
    _selectionner->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 8px 18px;"
                                                " border-radius: 4px; }"
                                                "QPushButton:focus { border: 2px solid %2; }")
                                     .arg(couleurAccentImport().name(),
                                          couleurAccentFonceImport().name()));
    colonne->addWidget(_selectionner, 0, Qt::AlignCenter);
    _ouGlisser = texteDepotImport(traduire(QStringLiteral("commun.drag_drop.ou_glisser_deposer")),
                            QStringLiteral("color: %1; font-size: 12px;").arg(grisDepot.name()));
    colonne->addWidget(_ouGlisser);
    _formats = texteDepotImport(traduire(QStringLiteral("import.formats_acceptes")),
                          QStringLiteral("color: %1; font-size: 12px;").arg(grisDepot.name()));
    colonne->addWidget(_formats);
    _exemple = new QPushButton(Pictogrammes::icone(Pictogramme::telecharger, couleurAccentImport()),
                               traduire(QStringLiteral("import.telecharger_exemple")));
    _exemple->setObjectName(QStringLiteral("boutonTelechargerExemple"));
    _exemple->setAutoDefault(false);
    _exemple->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; padding: 6px 14px;"
                                           " border-radius: 4px; background: transparent; }"
                                           "QPushButton:focus { border: 2px solid %2; }")
                                .arg(couleurAccentImport().name(),
                                     couleurAccentFonceImport().name()));
    colonne->addWidget(_exemple, 0, Qt::AlignCenter);
    colonne->addStretch(1);
    // Must stay last: it fills the icon and the instructions, and touches the widgets created
    // above. _survol is already false, so no signal is emitted.
    _definirSurvol(false);
}

// Applies the whole look on each call, even when the state is the same, which lets the constructor
// use it for the first display. Only the signal depends on a real change.
void ZoneDepotImport::_definirSurvol(bool survol)
{
    const bool change = survol != _survol;
    _survol = survol;
    const QColor accent = couleurAccentImport();
    if (survol) {
        QColor fond = accent;
        // A 5% tint of the accent; the border keeps the opaque colour.
        fond.setAlphaF(0.05);
        setStyleSheet(QStringLiteral("QFrame#zoneDepotImport { border: 3px solid %1; border-radius: 12px;"
                                     " background: rgba(%2, %3, %4, %5); }")
                          .arg(accent.name())
                          .arg(fond.red())
                          .arg(fond.green())
                          .arg(fond.blue())
                          .arg(fond.alphaF()));
        _icone->setPixmap(Pictogrammes::icone(Pictogramme::telecharger, accent).pixmap(64, 64));
        _instructions->setText(traduire(QStringLiteral("commun.drag_drop.deposer_fichier")));
        _instructions->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(accent.name()));
    } else {
        setStyleSheet(QStringLiteral("QFrame#zoneDepotImport { border: 2px dashed #BDBDBD; border-radius: 12px; }"));
        _icone->setPixmap(Pictogrammes::icone(Pictogramme::televerser, grisDepot).pixmap(64, 64));
        _instructions->setText(traduire(QStringLiteral("import.instructions")));
        _instructions->setStyleSheet(QStringLiteral("font-size: 15px;"));
    }
    // The widgets are in the layout by now and so have a parent; without one, setVisible(true)
    // would open them as separate windows.
    for (QWidget* w : {static_cast<QWidget*>(_selectionner), static_cast<QWidget*>(_exemple),
                       static_cast<QWidget*>(_ouGlisser), static_cast<QWidget*>(_formats)})
        w->setVisible(!survol);
    // Emitted once the look and _survol are up to date, so a receiver that calls survol() reads
    // the new state.
    if (change)
        Q_EMIT survolChange(survol);
}

void ZoneDepotImport::dragEnterEvent(QDragEnterEvent* evenement)
{
    // An enter event left unaccepted brings no drop here, so dragged text or images without a URL
    // leave the zone at rest.
    if (!evenement->mimeData()->hasUrls())
        return;
    evenement->acceptProposedAction();
    _definirSurvol(true);
}

void ZoneDepotImport::dragLeaveEvent(QDragLeaveEvent* evenement)
{
    QFrame::dragLeaveEvent(evenement);
    _definirSurvol(false);
}

void ZoneDepotImport::dropEvent(QDropEvent* evenement)
{
    // Qt sends no leave event after a drop, so the hover look is ended here. Receivers thus get
    // survolChange(false) before fichierDepose.
    _definirSurvol(false);
    const QList<QUrl> urls = evenement->mimeData()->urls();
    if (urls.isEmpty())
        return;
    evenement->acceptProposedAction();
    // Further items of a multiple drop are ignored. toLocalFile gives an empty string for a URL
    // that is not a local file, such as a web link, so receivers must expect an empty path.
    Q_EMIT fichierDepose(urls.first().toLocalFile());
}
