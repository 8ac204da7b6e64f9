<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Localizable</name>
    <message>
        <source>OCR экрана</source>
        <translation>Screen OCR</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>Ввод вручную</source>
        <translation>Manual input</translation>
    </message>
    <message>
        <source>Верно</source>
        <translation>Correct</translation>
    </message>
    <message>
        <source>Все уровни</source>
        <translation>All levels</translation>
    </message>
    <message>
        <source>Выберите другую колоду для переноса.</source>
        <translation>Choose another deck to move the cards to.</translation>
    </message>
    <message>
        <source>Выделение</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>Готово.</source>
        <translation>Ready.</translation>
    </message>
    <message>
        <source>Данные синхронизированы.</source>
        <translation>Data synchronized.</translation>
    </message>
    <message>
        <source>Дождитесь завершения текущей операции.</source>
        <translation>Wait for the current operation to finish.</translation>
    </message>
    <message>
        <source>Карточка</source>
        <translation>Card</translation>
    </message>
    <message>
        <source>Карточки готовы к повторению.</source>
        <translation>Cards are ready for review.</translation>
    </message>
    <message>
        <source>Колода по умолчанию обновлена.</source>
        <translation>Default deck updated.</translation>
    </message>
    <message>
        <source>Колоды обновлены.</source>
        <translation>Decks updated.</translation>
    </message>
    <message>
        <source>Не удалось загрузить всю очередь повторений.</source>
        <translation>Could not load the whole review queue.</translation>
    </message>
    <message>
        <source>Операция отменена.</source>
        <translation>Operation cancelled.</translation>
    </message>
    <message>
        <source>Очередь повторений пуста.</source>
        <translation>The review queue is empty.</translation>
    </message>
    <message>
        <source>Повторите отправку оценки перед обновлением очереди.</source>
        <translation>Resend the grade before refreshing the queue.</translation>
    </message>
    <message>
        <source>Попробуйте ещё раз</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Статистика обновлена.</source>
        <translation>Statistics updated.</translation>
    </message>
    <message>
        <source>Токен сохранён.</source>
        <translation>Token saved.</translation>
    </message>
    <message>
        <source>Участник Korvanel</source>
        <translation>Korvanel member</translation>
    </message>
    <message>
        <source>Частое</source>
        <translation>Frequent</translation>
    </message>
</context>
</TS>
