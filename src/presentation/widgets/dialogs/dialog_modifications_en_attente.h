#pragma once
// Asked before a forced re-read of a page: changes of the page's entity kinds still wait in
// the change queue and the re-read would overwrite them. The count follows the queue while
// the dialog is open; when the last watched change goes through, the dialog closes by itself.
#include "presentation/widgets/dialogs/dialog_fermeture_unique.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QtGlobal>

class GestionnaireQueueModifications;
class QLabel;
enum class TypeEntite;
struct JournalModification;

enum class ReponseModificationsEnAttente { annulee, confirmee, automatique };

class DialogModificationsEnAttente : public DialogFermetureUnique {
    Q_OBJECT
public:
    DialogModificationsEnAttente(qint64 nombre, QList<TypeEntite> types, GestionnaireQueueModifications& queue,
                                 QWidget* parent);

    // Opens the dialog over `parent` (open(), not exec()) and answers once it is closed.
    static QCoro::Task<ReponseModificationsEnAttente> demander(QWidget* parent, qint64 nombre, QList<TypeEntite> types,
                                                               GestionnaireQueueModifications& queue);

    qint64 nombreAffiche() const { return _countActuel; }
    ReponseModificationsEnAttente reponse() const { return _reponse; }

    static constexpr const char* nomBoutonConfirmer = "boutonConfirmer";
    static constexpr const char* nomBoutonAnnuler = "boutonAnnuler";

private:
    void _surModifications(const QList<JournalModification>& modifications);
    void _fermer(ReponseModificationsEnAttente reponse);
    void _afficherNombre();

    QList<TypeEntite> _types;
    qint64 _countActuel;
    QLabel* _contenu;
    QMetaObject::Connection _subscription;
    // Escape, the window's close button: cancelled, as a refusal.
    ReponseModificationsEnAttente _reponse = ReponseModificationsEnAttente::annulee;
};
