#pragma once
// The editor's small dialogs, opened with open() and awaited: the link (text and address) and
// the image address (insertion and replacement). No result when cancelled or closed. The link
// dialog accepts only the addresses of adresses_liens.h: another stays in the field, with the
// reason under it.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

struct ResultatLien {
    QString texte;
    QString adresse;
};

namespace DialogsEditeur {

QCoro::Task<std::optional<ResultatLien>> demanderLien(QWidget* parent, QString texte, QString adresse);
// One address field, focused, with `valeur` in it; Enter confirms.
QCoro::Task<std::optional<QString>> demanderAdresse(QWidget* parent, QString titre, QString libelle, QString valeur);

// Object names of the fields, for the keyboard and the tests.
inline constexpr const char* nomChampTexte = "champTexteLien";
inline constexpr const char* nomChampAdresse = "champAdresse";
inline constexpr const char* nomRaisonRefus = "raisonRefusLien";

} // namespace DialogsEditeur
