#pragma once
// The outcome of one connection test (web service, Admin API or database), as the server
// editor shows it: a translated verdict, the time taken, the categories counted when known and
// technical details the user can copy. Never holds a secret. Built by ServiceTestConnexion.
#include <QString>
#include <optional>

struct ResultatTestConnexion {
    bool succes = false;
    QString message;                          // translated verdict
    std::optional<qint64> nombreCategories;   // when counted
    qint64 tempsReponseMs = 0;                // from the start of the test to its outcome
    QString detailsTechniques;                // status line, the shop's answer or the error; may be empty
};
