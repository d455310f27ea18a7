#pragma once
// The items of the shop's collections that reads set aside as unusable (not an object, or
// without a whole id of 1 or more), counted for whoever saves what a read brought: a read that
// set one aside does not hold the whole collection, so it must not prune the cache.
//
//     SuiviElementsEcartes suivi({QStringLiteral("customers")});
//     const QList<Client> clients = co_await worker->recupererClients();
//     if (suivi.nombre() > 0)
//         … // the usable items saved, nothing pruned
//
// The request layer reports each web-service batch to every follow-up alive for its
// collection. A read of the same collection running meanwhile counts for both, which can only
// keep rows that a complete read would have pruned. Interface thread only, as the requests.
#include <QString>
#include <QStringList>
#include <QVariant>

class SuiviElementsEcartes {
public:
    explicit SuiviElementsEcartes(QStringList collections);
    ~SuiviElementsEcartes();
    SuiviElementsEcartes(const SuiviElementsEcartes&) = delete;
    SuiviElementsEcartes& operator=(const SuiviElementsEcartes&) = delete;

    // The items set aside since the follow-up began.
    qsizetype nombre() const { return _nombre; }

    // The request layer: counts the unusable items of a batch of `collection`.
    static void signalerLot(const QString& collection, const QVariantList& elements);
    static bool estInutilisable(const QVariant& element);

private:
    QStringList _collections;
    qsizetype _nombre = 0;
};
