#pragma once
// The customer editor: without a customer it creates one (handed to the customer holder), with
// one it writes each changed field to the shop, one after the other, and hands back the edited
// customer. It stays open until the shop answers; a refusal shows the shop's reason over it,
// every typed value kept. The typed password lives in an obscured field only; it leaves it
// inside the creation event, and the field is emptied once the customer is created.
#include "entites/boutique.h"
#include "entites/client.h"
#include "presentation/widgets/textes_formulaire.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <optional>

class ControleSegmente;
class IndicateurRotatif;
class InterrupteurFormulaire;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

class DialogAjoutClient : public QDialog {
    Q_OBJECT
public:
    explicit DialogAjoutClient(std::optional<Client> client, QWidget* parent = nullptr);

    // The text rule of a new or changed e-mail address.
    static bool emailValide(const QString& email);

    // Picked in the date picker: 1 January 1900 to today.
    static QDate dateMinimale();

    // Nothing while the changes are being written: the dialog closes with their outcome.
    void reject() override;

protected:
    void changeEvent(QEvent* evenement) override;

Q_SIGNALS:
    // The customer holder created the customer.
    void clientCree();
    // The customer as edited, its changed fields written to the shop.
    void clientModifie(const Client& client);

private:
    bool _estModification() const { return _client.has_value(); }
    QCoro::Task<> _chargerBoutiques();
    QCoro::Task<> _valider();
    QCoro::Task<> _enregistrerModifications();
    // The creation's outcome: none closes the dialog, a reason keeps it open and shows it.
    void _terminerCreation(const std::optional<QString>& refus);
    bool _validerFormulaire();
    void _selectionnerDateNaissance();
    void _afficherDateNaissance();
    void _afficherBoutique();
    void _definirEnregistrement(bool enregistrement);
    QString _texteConfirmation() const;
    // Shows the key's text under the field (none: hides it); a language change writes it again.
    void _montrerErreur(QLabel* erreur, const std::optional<QString>& cle);

    std::optional<Client> _client;
    std::optional<DateHeure> _dateNaissance;
    qint64 _idBoutique = 1;
    QList<Boutique> _boutiques;
    bool _enregistrement = false;
    TextesRetraduits _libelles;
    QHash<QLabel*, QString> _clesErreurs;

    QLineEdit* _prenom = nullptr;
    QLineEdit* _nom = nullptr;
    QLineEdit* _email = nullptr;
    QLineEdit* _motDePasse = nullptr;
    QLabel* _erreurPrenom = nullptr;
    QLabel* _erreurNom = nullptr;
    QLabel* _erreurEmail = nullptr;
    QLabel* _erreurMotDePasse = nullptr;
    ControleSegmente* _genre = nullptr;
    QLabel* _texteDateNaissance = nullptr;
    QToolButton* _effacerDate = nullptr;
    InterrupteurFormulaire* _actif = nullptr;
    InterrupteurFormulaire* _newsletter = nullptr;
    QToolButton* _selecteurBoutique = nullptr;
    QPushButton* _annuler = nullptr;
    QPushButton* _confirmer = nullptr;
    IndicateurRotatif* _indicateurEnregistrement = nullptr;
};
