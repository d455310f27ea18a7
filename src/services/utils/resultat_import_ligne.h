#pragma once
// The outcome of importing one row of an import file: a success, a success with warnings (the
// row was imported, something of it was left out) or a failure with its reason when there is
// one. The import dialog counts and shows its rows by these three states.
#include <QString>
#include <optional>

struct ResultatImportLigne {
    bool succes = false;
    std::optional<QString> avertissement; // already translated, joined
    std::optional<QString> erreur;

    static ResultatImportLigne reussi() { return {.succes = true, .avertissement = std::nullopt, .erreur = std::nullopt}; }
    static ResultatImportLigne succesAvecAvertissement(QString avertissement)
    {
        return {.succes = true, .avertissement = std::move(avertissement), .erreur = std::nullopt};
    }
    static ResultatImportLigne echec(std::optional<QString> erreur = std::nullopt)
    {
        return {.succes = false, .avertissement = std::nullopt, .erreur = std::move(erreur)};
    }

    bool aDesAvertissements() const { return avertissement && !avertissement->isEmpty(); }

    friend bool operator==(const ResultatImportLigne&, const ResultatImportLigne&) = default;
};
