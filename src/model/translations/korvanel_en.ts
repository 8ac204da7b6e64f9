<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Localizable</name>
    <message>
        <source>API-токен</source>
        <translation>API token</translation>
    </message>
    <message>
        <source>OCR экрана</source>
        <translation>Screen OCR</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>В словаре ничего не найдено.</source>
        <translation>Nothing found in the dictionary.</translation>
    </message>
    <message>
        <source>Ваш целевой уровень — %@. Попробуйте японский интерфейс без фуриганы, чтобы больше опираться на чтение.</source>
        <translation>Your target level is %@. Try the Japanese interface without furigana to rely more on reading.</translation>
    </message>
    <message>
        <source>Введите японское слово или фразу.</source>
        <translation>Enter a Japanese word or phrase.</translation>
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
        <source>Видео</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Включено</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Включить режим погружения</source>
        <translation>Turn On Immersion Mode</translation>
    </message>
    <message>
        <source>Войти</source>
        <translation>Sign In</translation>
    </message>
    <message>
        <source>Все слова</source>
        <translation>All words</translation>
    </message>
    <message>
        <source>Все уровни</source>
        <translation>All levels</translation>
    </message>
    <message>
        <source>Входим…</source>
        <translation>Signing In…</translation>
    </message>
    <message>
        <source>Выберите другую колоду для переноса.</source>
        <translation>Choose another deck to move the cards to.</translation>
    </message>
    <message>
        <source>Выберите реплику до 400 символов.</source>
        <translation>Select a line of up to 400 characters.</translation>
    </message>
    <message>
        <source>Выделение</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>Off</translation>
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
        <source>Дашборд</source>
        <translation>Dashboard</translation>
    </message>
    <message>
        <source>Добро пожаловать в Korvanel</source>
        <translation>Welcome to Korvanel</translation>
    </message>
    <message>
        <source>Дождитесь завершения текущей операции.</source>
        <translation>Wait for the current operation to finish.</translation>
    </message>
    <message>
        <source>Зарегистрироваться</source>
        <translation>Sign Up</translation>
    </message>
    <message>
        <source>Ищу</source>
        <translation>Searching</translation>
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
        <source>Книги</source>
        <translation>Books</translation>
    </message>
    <message>
        <source>Колода по умолчанию обновлена.</source>
        <translation>Default deck updated.</translation>
    </message>
    <message>
        <source>Колоды</source>
        <translation>Decks</translation>
    </message>
    <message>
        <source>Колоды обновлены.</source>
        <translation>Decks updated.</translation>
    </message>
    <message>
        <source>Логотип Korvanel</source>
        <translation>Korvanel logo</translation>
    </message>
    <message>
        <source>Манга</source>
        <translation>Manga</translation>
    </message>
    <message>
        <source>Найдено</source>
        <translation>Found</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Не удалось воспроизвести аудио.</source>
        <translation>Could not play the audio.</translation>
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
        <source>Очистить поиск</source>
        <translation>Clear search</translation>
    </message>
    <message>
        <source>Повторения</source>
        <translation>Reviews</translation>
    </message>
    <message>
        <source>Повторите отправку оценки перед обновлением очереди.</source>
        <translation>Resend the grade before refreshing the queue.</translation>
    </message>
    <message>
        <source>Позже</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Показать токен</source>
        <translation>Show Token</translation>
    </message>
    <message>
        <source>Попробуйте ещё раз</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Режим можно в любой момент включить или выключить в настройках. При выключении вернутся прежние язык и фуригана.</source>
        <translation>You can turn the mode on or off in the settings at any time. Turning it off brings back your previous language and furigana.</translation>
    </message>
    <message>
        <source>Режим погружения</source>
        <translation>Immersion Mode</translation>
    </message>
    <message>
        <source>Результат готов.</source>
        <translation>Result ready.</translation>
    </message>
    <message>
        <source>Скрыть токен</source>
        <translation>Hide Token</translation>
    </message>
    <message>
        <source>Скрыть частотные</source>
        <translation>Hide frequent words</translation>
    </message>
    <message>
        <source>Словарь</source>
        <translation>Dictionary</translation>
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
        <source>Только частотные</source>
        <translation>Frequent words only</translation>
    </message>
    <message>
        <source>Участник Korvanel</source>
        <translation>Korvanel member</translation>
    </message>
    <message>
        <source>Частое</source>
        <translation>Frequent</translation>
    </message>
    <message>
        <source>Частотность</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Частотные сначала</source>
        <translation>Frequent words first</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>Language</translation>
    </message>
</context>
</TS>
