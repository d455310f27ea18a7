#pragma once
// The check of an image file a user picks or drops in an editor, the same on every road: a name
// with an image extension (jpg, jpeg, png, gif, webp), a regular file of at most 5,242,880
// bytes, and a content that decodes as an image. The file is read on a pool thread, never on
// the interface's.
//
//     const std::optional<QString> refus = co_await ControleImageEditeur::refus(chemin);
//     if (refus) afficherErreur(*refus);
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class ControleImageEditeur {
public:
    ControleImageEditeur() = delete;

    static constexpr qint64 tailleMax = 5'242'880;

    // The translated reason the file is refused, none when it may be sent.
    static QCoro::Task<std::optional<QString>> refus(QString chemin);
};
