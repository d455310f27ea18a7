/*
 * Asks for a yes or no while a live count of waiting changes is on screen, and hands the answer
 * back through a coroutine. demander() builds the dialog, opens it and sleeps until it closes.
 * Meanwhile each list sent by the queue goes through _surModifications(), which recounts and
 * either refreshes the text or closes. Both buttons and that automatic end meet in _fermer(),
 * which stores the answer before closing, so demander() finds it on waking.
 */
#include "presentation/widgets/dialogs/dialog_modifications_en_attente.h"

#include "entites/journal_modification.h"
#include "plateforme/attente_fermeture.h"
#include "plateforme/traductions.h"
#include "presentation/widgets/pictogrammes.h"
#include "services/core/gestionnaire_queue_modifications.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QColor orangeModificationsEnAttente(0xFFFF9800);
constexpr int largeurContenuModifications = 380;
}

// The caller's count is shown as given until the queue first emits; from then on the figure comes
// from the list received. With an empty `types` no entry would match, so the first emission would
// close the dialog.
DialogModificationsEnAttente::DialogModificationsEnAttente(qint64 nombre, QList<TypeEntite> types,
                                                           GestionnaireQueueModifications& queue, QWidget* parent)
    : DialogFermetureUnique(parent), _types(std::move(types)), _countActuel(nombre)
{
    setModal(true);
    const QString titre = traduire(QStringLiteral("synchronisation.messages.confirmer_suppression_avant_sync_titre"));
    setWindowTitle(titre);
    auto* colonne = new QVBoxLayout(this);
    auto* ligneTitre = new QHBoxLayout;
    auto* icone = new QLabel;
    icone->setPixmap(Pictogrammes::icone(Pictogramme::avertissement, orangeModificationsEnAttente).pixmap(24, 24));
    auto* libelleTitre = new QLabel(titre);
    libelleTitre->setTextFormat(Qt::PlainText);
    libelleTitre->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(orangeModificationsEnAttente.name()));
    ligneTitre->addWidget(icone);
    ligneTitre->addWidget(libelleTitre, 1);
    colonne->addLayout(ligneTitre);
    _contenu = new QLabel;
    _contenu->setObjectName(QStringLiteral("contenu"));
    _contenu->setTextFormat(Qt::PlainText);
    _contenu->setWordWrap(true);
    // A wrapped text at one known width: the dialog takes the height its lines need, also when
    // the count changes the text while it is open or when it is laid in a page; a minimum
    // width alone leaves the height to a guess and squeezes the lines together.
    _contenu->setFixedWidth(largeurContenuModifications);
    colonne->setSizeConstraint(QLayout::SetFixedSize);
    colonne->addWidget(_contenu);
    _afficherNombre();

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    auto* annuler = new QPushButton(traduire(QStringLiteral("commun.annuler")));
    annuler->setObjectName(QLatin1String(nomBoutonAnnuler));
    auto* confirmer = new QPushButton(traduire(QStringLiteral("commun.confirmer")));
    confirmer->setObjectName(QLatin1String(nomBoutonConfirmer));
    confirmer->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; padding: 6px 14px; }")
                                 .arg(orangeModificationsEnAttente.name()));
    boutons->addWidget(annuler);
    boutons->addWidget(confirmer);
    colonne->addLayout(boutons);
    connect(annuler, &QPushButton::clicked, this, [this] { _fermer(ReponseModificationsEnAttente::annulee); });
    connect(confirmer, &QPushButton::clicked, this, [this] { _fermer(ReponseModificationsEnAttente::confirmee); });

    // The handle is kept so that _fermer() can cut this one link. With `this` as context, Qt also
    // drops it when the dialog is destroyed, so the lambda cannot run on a dead object.
    _subscription = connect(&queue, &GestionnaireQueueModifications::streamModificationsEnAttente, this,
                            [this](const QList<JournalModification>& m) { _surModifications(m); });
}

void DialogModificationsEnAttente::_afficherNombre()
{
    _contenu->setText(traduire(QStringLiteral("synchronisation.messages.confirmer_suppression_avant_sync_contenu"),
                               {{QStringLiteral("count"), _countActuel}}));
}

void DialogModificationsEnAttente::_surModifications(const QList<JournalModification>& modifications)
{
    if (ferme())
        return;
    // Counted afresh from the whole list, with no running total to drift: of five entries with
    // three of a watched kind, the text shows 3.
    qint64 nombre = 0;
    for (const JournalModification& m : modifications) {
        if (_types.contains(m.typeEntite))
            ++nombre;
    }
    // Tested before the count is stored, so nombreAffiche() keeps the last figure shown and the
    // text does not flash a zero.
    if (nombre == 0) {
        _fermer(ReponseModificationsEnAttente::automatique);
        return;
    }
    _countActuel = nombre;
    _afficherNombre();
}

void DialogModificationsEnAttente::_fermer(ReponseModificationsEnAttente reponse)
{
    // The first answer wins: a click and a queue emission can follow each other closely, and the
    // later one must not replace _reponse.
    if (ferme())
        return;
    _reponse = reponse;
    // Cut before done(), so that no further emission reaches a dialog that is closing.
    disconnect(_subscription);
    // Confirmed and automatic both count as accepted for QDialog. The result code cannot tell them
    // apart, which is why demander() reads reponse() instead.
    done(reponse == ReponseModificationsEnAttente::annulee ? QDialog::Rejected : QDialog::Accepted);
}

QCoro::Task<ReponseModificationsEnAttente> DialogModificationsEnAttente::demander(QWidget* parent, qint64 nombre,
                                                                                  QList<TypeEntite> types,
                                                                                  GestionnaireQueueModifications& queue)
{
    auto* dialogue = new DialogModificationsEnAttente(nombre, std::move(types), queue, parent);
    dialogue->open();
    // Focus starts on the refusing button, so a hasty Space or Enter does not confirm.
    if (auto* annuler = dialogue->findChild<QPushButton*>(QLatin1String(nomBoutonAnnuler)))
        annuler->setFocus();
    // Destroyed before it answers (its window goes first): nothing goes ahead.
    AttenteFermeture fermeture(dialogue);
    const std::optional<int> resultat = co_await fermeture;
    if (!resultat)
        co_return ReponseModificationsEnAttente::annulee;
    const ReponseModificationsEnAttente reponse = dialogue->reponse();
    dialogue->deleteLater();
    co_return reponse;
}
