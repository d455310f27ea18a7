#pragma once
// The application's in-memory debug log: the last 100 messages, three broadcast channels
// (signals), a verbose flag, the console copy and the plain-text export.
#include "config/enumerations.h"
#include "plateforme/date_heure.h"
#include "plateforme/map_ordonnee.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class JournalConsole;

struct MessageDebug {
    QString id;
    QString message;
    NiveauDebug niveau = NiveauDebug::info;
    DateHeure horodatage;
    QString source;
    std::optional<QString> contexte;
    std::optional<Ligne> donnees;
    bool important = false;

    // "[Erreur] ServiceDebug.contexte: message"
    QString messageComplet() const;
    // "05/03/2025 09:07:02"
    QString horodatageFormate() const;
    // "MessageDebug(niveau: NiveauDebug.info, source: …, message: …)"
    QString toString() const;

    friend bool operator==(const MessageDebug&, const MessageDebug&) = default;
};
Q_DECLARE_METATYPE(MessageDebug)

// The label of a level in messageComplet, in the interface language ("Info", "Succès", "Attention"… in fr).
QString libelleNiveau(NiveauDebug niveau);

class ServiceDebug : public QObject {
    Q_OBJECT
public:
    static constexpr int capaciteMessages = 100;

    explicit ServiceDebug(std::shared_ptr<JournalConsole> logger, QObject* parent = nullptr);

    void info(const QString& message, const QString& source, const std::optional<QString>& contexte = std::nullopt,
              bool important = false);
    void succes(const QString& message, const QString& source);
    void avertissement(const QString& message, const QString& source);
    void debug(const QString& message, const QString& source);
    // `erreur` is the text form of the error (texteErreur), stored under "erreur" in the data.
    void erreur(const QString& message, const QString& source, const std::optional<QString>& contexte = std::nullopt,
                const std::optional<QString>& erreur = std::nullopt);

    void ajouterMessage(const QString& message, NiveauDebug niveau, const QString& source,
                        const std::optional<QString>& contexte = std::nullopt,
                        const std::optional<Ligne>& donnees = std::nullopt, bool important = false);

    QList<MessageDebug> messages() const { return _messages; }
    bool modeVerbose() const { return _modeVerbose; }
    void changerModeVerbose(bool actif);
    void viderMessages();
    QString exporterMessagesTexte() const;
    // True when the export was put on the clipboard.
    bool copierMessagesVersPressePapier();

Q_SIGNALS:
    void nouveauMessage(const MessageDebug& message);
    void listeMessages(const QList<MessageDebug>& messages);
    void modeVerboseChange(bool actif);

private:
    // Hands the line to the console logger at the level's own treatment.
    void ecrireConsole(const MessageDebug& message);

    std::shared_ptr<JournalConsole> _logger;
    QList<MessageDebug> _messages;
    bool _modeVerbose = true;
};
