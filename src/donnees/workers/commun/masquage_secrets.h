#pragma once
// Keeps the shop's secrets (password hashes, secure keys, reset tokens) out of logged and
// passed-on error texts: a failing statement's error may carry the values it was given.
#include <QString>
#include <QStringList>
#include <exception>

class MasquageSecrets {
public:
    MasquageSecrets() = delete;

    static constexpr const char* masque = "***";

    // The text with every occurrence of a non-empty secret replaced by "***".
    static QString masquer(QString texte, const QStringList& secrets);

    // Throws the error again, or, when its text carries a secret, a plain error with the
    // masked text. Call from inside a catch block.
    [[noreturn]] static void relancer(const std::exception& erreur, const QStringList& secrets);
};
