#pragma once
// The platform's open and save panels, behind an interface that tests replace.
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class SelecteurFichiers {
public:
    virtual ~SelecteurFichiers() = default;

    // The path the user chose to save to, or none when cancelled. `extensions` without dot.
    virtual QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString titre, QString nomPropose,
                                                                             QStringList extensions) = 0;
    // The file the user chose to open, or none when cancelled; the dialog starts in
    // `dossierInitial` when given.
    virtual QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList extensions,
                                                                        std::optional<QString> dossierInitial) = 0;
    // The files the user chose to open, in the order given; empty when cancelled. A chooser
    // that offers one file at a time answers with that one.
    virtual QCoro::Task<QStringList> choisirFichiersOuverture(QStringList extensions);
};

// The toolkit's file dialogs, opened over the active window without blocking the event loop.
class SelecteurFichiersDialogues : public SelecteurFichiers {
public:
    QCoro::Task<std::optional<QString>> choisirFichierEnregistrement(QString titre, QString nomPropose,
                                                                     QStringList extensions) override;
    QCoro::Task<std::optional<QString>> choisirFichierOuverture(QStringList extensions,
                                                                std::optional<QString> dossierInitial) override;
    QCoro::Task<QStringList> choisirFichiersOuverture(QStringList extensions) override;
};
