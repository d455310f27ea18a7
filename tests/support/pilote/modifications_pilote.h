#pragma once
// The edits the change queue driver journals, shared with the tests that read what reached
// the shop. The edit of value v changes one field of one product: the products take turns,
// then the fields, so that every field of every product receives increasing values and a
// shop can tell their order and any repeat.
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace pilote_queue {

struct ModificationPilote {
    qint64 idProduit = 0;
    QString champ;
    std::optional<qint64> idLangue; // set for a per-language field
};

inline const QList<qint64>& produitsPilote()
{
    static const QList<qint64> ids{7, 8, 9};
    return ids;
}

// Price, wholesale price and the language-1 meta title: a product column, another one the
// shop keeps per shop as well, and a per-language text.
inline const QList<QString>& champsPilote()
{
    static const QList<QString> champs{QStringLiteral("price"), QStringLiteral("wholesale_price"),
                                       QStringLiteral("meta_title")};
    return champs;
}

inline constexpr qint64 languePilote = 1;

inline ModificationPilote modificationPilote(qint64 valeur)
{
    const qsizetype nombreProduits = produitsPilote().size();
    const qsizetype nombreChamps = champsPilote().size();
    const QString champ = champsPilote().at((valeur / nombreProduits) % nombreChamps);
    return ModificationPilote{.idProduit = produitsPilote().at(valeur % nombreProduits),
                              .champ = champ,
                              .idLangue = champ == QLatin1String("meta_title") ? std::optional<qint64>(languePilote)
                                                                              : std::nullopt};
}

} // namespace pilote_queue
