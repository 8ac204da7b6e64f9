<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>Localizable</name>
    <message>
        <source>%lld из 200 слов</source>
        <translation>%lld of 200 words</translation>
    </message>
    <message>
        <source>%lld к повторению</source>
        <translation>%lld to review</translation>
    </message>
    <message>
        <source>%lld карточек</source>
        <translation>%lld cards</translation>
    </message>
    <message>
        <source>%lld мин</source>
        <translation>%lld min</translation>
    </message>
    <message>
        <source>%lld новых</source>
        <translation>%lld new</translation>
    </message>
    <message>
        <source>%lld с</source>
        <translation>%lld s</translation>
    </message>
    <message>
        <source>%lld сегодня</source>
        <translation>%lld today</translation>
    </message>
    <message>
        <source>%lld сегодня · %lld мин</source>
        <translation>%lld today · %lld min</translation>
    </message>
    <message>
        <source>API-токен</source>
        <translation>API token</translation>
    </message>
    <message>
        <source>OCR экрана</source>
        <translation>Screen OCR</translation>
    </message>
    <message>
        <source>Авто OCR</source>
        <translation>Auto OCR</translation>
    </message>
    <message>
        <source>Автоматически</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Активность</source>
        <translation>Activity</translation>
    </message>
    <message>
        <source>Архив повреждён: контрольная сумма не совпадает.</source>
        <translation>The archive is damaged: the checksum does not match.</translation>
    </message>
    <message>
        <source>Аудио</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>Аудио из контекста</source>
        <translation>Audio from the context</translation>
    </message>
    <message>
        <source>Библиотека</source>
        <translation>Library</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>Clipboard</translation>
    </message>
    <message>
        <source>Быстрое добавление</source>
        <translation>Quick add</translation>
    </message>
    <message>
        <source>В архиве не найдены страницы манги.</source>
        <translation>No manga pages were found in the archive.</translation>
    </message>
    <message>
        <source>В буфере обмена нет текста. Скопируйте слово или фразу.</source>
        <translation>There is no text on the clipboard. Copy a word or phrase.</translation>
    </message>
    <message>
        <source>В других колодах</source>
        <translation>In other decks</translation>
    </message>
    <message>
        <source>В книге не найден читаемый текст.</source>
        <translation>No readable text was found in the book.</translation>
    </message>
    <message>
        <source>В колоде пока нет карточек</source>
        <translation>The deck has no cards yet</translation>
    </message>
    <message>
        <source>В колоду по умолчанию</source>
        <translation>To the default deck</translation>
    </message>
    <message>
        <source>В повторения</source>
        <translation>To reviews</translation>
    </message>
    <message>
        <source>В словаре ничего не найдено.</source>
        <translation>Nothing found in the dictionary.</translation>
    </message>
    <message>
        <source>В файле не найдено субтитров.</source>
        <translation>No subtitles were found in the file.</translation>
    </message>
    <message>
        <source>Ваш ответ</source>
        <translation>Your answer</translation>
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
        <source>Вернуться к результатам поиска</source>
        <translation>Back to search results</translation>
    </message>
    <message>
        <source>Вертикальная прокрутка</source>
        <translation>Vertical scrolling</translation>
    </message>
    <message>
        <source>Видео</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Видео не выбрано</source>
        <translation>No video selected</translation>
    </message>
    <message>
        <source>Видео-пример</source>
        <translation>Video example</translation>
    </message>
    <message>
        <source>Видео-примеры и аудио из контекста</source>
        <translation>Video examples and context audio</translation>
    </message>
    <message>
        <source>Включено</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Включить звук</source>
        <translation>Unmute</translation>
    </message>
    <message>
        <source>Включить режим погружения</source>
        <translation>Turn On Immersion Mode</translation>
    </message>
    <message>
        <source>Во весь экран</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Возобновить повторения</source>
        <translation>Resume reviews</translation>
    </message>
    <message>
        <source>Войти</source>
        <translation>Sign In</translation>
    </message>
    <message>
        <source>Воспроизвести</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Вперёд на 5 секунд</source>
        <translation>Forward 5 seconds</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Все колоды</source>
        <translation>All decks</translation>
    </message>
    <message>
        <source>Все системы</source>
        <translation>All scripts</translation>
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
        <source>Все файлы (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Всего карточек</source>
        <translation>Total cards</translation>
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
        <source>Выберите колоду</source>
        <translation>Choose a deck</translation>
    </message>
    <message>
        <source>Выберите колоду для новой карточки.</source>
        <translation>Choose a deck for the new card.</translation>
    </message>
    <message>
        <source>Выберите колоду по умолчанию в настройках.</source>
        <translation>Choose a default deck in the settings.</translation>
    </message>
    <message>
        <source>Выберите реплику до 400 символов.</source>
        <translation>Select a line of up to 400 characters.</translation>
    </message>
    <message>
        <source>Выбрано: %lld</source>
        <translation>Selected: %lld</translation>
    </message>
    <message>
        <source>Выбрать карточки</source>
        <translation>Select cards</translation>
    </message>
    <message>
        <source>Выбрать обложку</source>
        <translation>Choose cover</translation>
    </message>
    <message>
        <source>Выделение</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>Выделить всё</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Выйти</source>
        <translation>Sign out</translation>
    </message>
    <message>
        <source>Выйти из полноэкранного режима</source>
        <translation>Exit full screen</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Выключить звук</source>
        <translation>Mute</translation>
    </message>
    <message>
        <source>Глобальное сочетание клавиш</source>
        <translation>Global shortcut</translation>
    </message>
    <message>
        <source>Горячая клавиша обновлена.</source>
        <translation>Hotkey updated.</translation>
    </message>
    <message>
        <source>Готово.</source>
        <translation>Ready.</translation>
    </message>
    <message>
        <source>Грамматика</source>
        <translation>Grammar</translation>
    </message>
    <message>
        <source>Грамматика по этому запросу</source>
        <translation>Grammar for this query</translation>
    </message>
    <message>
        <source>Громкость видео</source>
        <translation>Video volume</translation>
    </message>
    <message>
        <source>Громкость видео-примеров в карточках и сохранённого аудио из контекста.</source>
        <translation>Volume of video examples on cards and of saved context audio.</translation>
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
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Добавить в колоду</source>
        <translation>Add to deck</translation>
    </message>
    <message>
        <source>Добавить в колоду по умолчанию</source>
        <translation>Add to the default deck</translation>
    </message>
    <message>
        <source>Добавить видео</source>
        <translation>Add video</translation>
    </message>
    <message>
        <source>Добавить карточку</source>
        <translation>Add card</translation>
    </message>
    <message>
        <source>Добавить книгу</source>
        <translation>Add book</translation>
    </message>
    <message>
        <source>Добавить мангу</source>
        <translation>Add manga</translation>
    </message>
    <message>
        <source>Добавить слова списком</source>
        <translation>Add a list of words</translation>
    </message>
    <message>
        <source>Добавление…</source>
        <translation>Adding…</translation>
    </message>
    <message>
        <source>Добавлено: %lld</source>
        <translation>Added: %lld</translation>
    </message>
    <message>
        <source>Добавьте CBZ или ZIP со страницами манги. Читайте и нажимайте распознанные слова, чтобы добавить их в колоду.</source>
        <translation>Add CBZ or ZIP files with manga pages. Read and click recognised words to add them to a deck.</translation>
    </message>
    <message>
        <source>Добавьте EPUB или TXT. Книги сохранятся локально; чтение продолжится с того места, где вы остановились.</source>
        <translation>Add EPUB or TXT files. Books are kept locally; reading continues where you left off.</translation>
    </message>
    <message>
        <source>Добавьте видеофайлы. Они сохранятся локально вместе с субтитрами и позицией просмотра.</source>
        <translation>Add video files. They are kept locally together with their subtitles and playback position.</translation>
    </message>
    <message>
        <source>Добавьте слова в эту колоду, чтобы они появились здесь.</source>
        <translation>Add words to this deck to see them here.</translation>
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
        <source>Доступ к экранному распознаванию и его автоматическому обновлению.</source>
        <translation>Access to on-screen recognition and its automatic refresh.</translation>
    </message>
    <message>
        <source>Другие совпадения</source>
        <translation>Other matches</translation>
    </message>
    <message>
        <source>Ещё не открыто</source>
        <translation>Not opened yet</translation>
    </message>
    <message>
        <source>Желаемое усвоение, %</source>
        <translation>Desired retention, %</translation>
    </message>
    <message>
        <source>За 30 дней: %@</source>
        <translation>30 days: %@</translation>
    </message>
    <message>
        <source>За 7 дней: %@</source>
        <translation>7 days: %@</translation>
    </message>
    <message>
        <source>Завершить выбор</source>
        <translation>Finish selecting</translation>
    </message>
    <message>
        <source>Загрузите SRT или VTT</source>
        <translation>Load an SRT or VTT file</translation>
    </message>
    <message>
        <source>Загрузить субтитры…</source>
        <translation>Load subtitles…</translation>
    </message>
    <message>
        <source>Закат</source>
        <translation>Sunset</translation>
    </message>
    <message>
        <source>Закладка страницы</source>
        <translation>Bookmark page</translation>
    </message>
    <message>
        <source>Закладки</source>
        <translation>Bookmarks</translation>
    </message>
    <message>
        <source>Закладок пока нет</source>
        <translation>No bookmarks yet</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Закрыть карточку</source>
        <translation>Close card</translation>
    </message>
    <message>
        <source>Закрыть сообщение</source>
        <translation>Close message</translation>
    </message>
    <message>
        <source>Заменить субтитры…</source>
        <translation>Replace subtitles…</translation>
    </message>
    <message>
        <source>Заметка</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Зарегистрироваться</source>
        <translation>Sign Up</translation>
    </message>
    <message>
        <source>Зима</source>
        <translation>Winter</translation>
    </message>
    <message>
        <source>Значения и примеры</source>
        <translation>Meanings and examples</translation>
    </message>
    <message>
        <source>Знаю</source>
        <translation>Know</translation>
    </message>
    <message>
        <source>Из буфера обмена</source>
        <translation>From clipboard</translation>
    </message>
    <message>
        <source>Измените поиск или фильтры.</source>
        <translation>Change the search or the filters.</translation>
    </message>
    <message>
        <source>Изображение</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Изображение реплики повреждено или слишком велико.</source>
        <translation>The speech bubble image is damaged or too large.</translation>
    </message>
    <message>
        <source>Изображения</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>Изучается</source>
        <translation>Learning</translation>
    </message>
    <message>
        <source>Изучено</source>
        <translation>Learned</translation>
    </message>
    <message>
        <source>Изучено грамматических пунктов</source>
        <translation>Grammar points learned</translation>
    </message>
    <message>
        <source>Изучено слов</source>
        <translation>Words learned</translation>
    </message>
    <message>
        <source>Импортировать настройки</source>
        <translation>Import settings</translation>
    </message>
    <message>
        <source>Имя и описание</source>
        <translation>Name and description</translation>
    </message>
    <message>
        <source>Ищу</source>
        <translation>Searching</translation>
    </message>
    <message>
        <source>К повторению</source>
        <translation>Due</translation>
    </message>
    <message>
        <source>Кандзи</source>
        <translation>Kanji</translation>
    </message>
    <message>
        <source>Кандзи, кана, ромадзи или русское слово — найдите нужное слово и сразу добавьте его в повторения.</source>
        <translation>Kanji, kana, romaji or a Russian word — find the word you need and add it to your reviews right away.</translation>
    </message>
    <message>
        <source>Карточка</source>
        <translation>Card</translation>
    </message>
    <message>
        <source>Карточка и её прогресс SRS будут удалены. Это действие нельзя отменить.</source>
        <translation>The card and its SRS progress will be deleted. This cannot be undone.</translation>
    </message>
    <message>
        <source>Карточки готовы к повторению.</source>
        <translation>Cards are ready for review.</translation>
    </message>
    <message>
        <source>Катакана</source>
        <translation>Katakana</translation>
    </message>
    <message>
        <source>Классика</source>
        <translation>Classic</translation>
    </message>
    <message>
        <source>Книга</source>
        <translation>Book</translation>
    </message>
    <message>
        <source>Книга слишком велика для текстового ридера.</source>
        <translation>The book is too large for the text reader.</translation>
    </message>
    <message>
        <source>Книги</source>
        <translation>Books</translation>
    </message>
    <message>
        <source>Колода</source>
        <translation>Deck</translation>
    </message>
    <message>
        <source>Колода «%@» пуста. Будет удалена только колода.</source>
        <translation>The deck “%@” is empty. Only the deck will be deleted.</translation>
    </message>
    <message>
        <source>Колода «%@» содержит %lld карточек. Удаление колоды вместе с карточками и их прогрессом SRS нельзя отменить.</source>
        <translation>The deck “%@” contains %lld cards. Deleting the deck together with its cards and their SRS progress cannot be undone.</translation>
    </message>
    <message>
        <source>Колода не пуста. Выберите, что сделать с карточками.</source>
        <translation>The deck is not empty. Choose what to do with its cards.</translation>
    </message>
    <message>
        <source>Колода по умолчанию</source>
        <translation>Default deck</translation>
    </message>
    <message>
        <source>Колода по умолчанию обновлена.</source>
        <translation>Default deck updated.</translation>
    </message>
    <message>
        <source>Колода удалена.</source>
        <translation>Deck deleted.</translation>
    </message>
    <message>
        <source>Колоду по умолчанию нельзя удалить.</source>
        <translation>The default deck cannot be deleted.</translation>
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
        <source>Контекст</source>
        <translation>Context</translation>
    </message>
    <message>
        <source>Конфигурация</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Конфигурация импортирована</source>
        <translation>Settings imported</translation>
    </message>
    <message>
        <source>Конфигурация экспортирована</source>
        <translation>Settings exported</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Куда добавлять слова при быстром сохранении из поиска.</source>
        <translation>Where words go when you quick-save them from search.</translation>
    </message>
    <message>
        <source>Лицевая сторона</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>Личные колоды</source>
        <translation>My decks</translation>
    </message>
    <message>
        <source>Логотип Korvanel</source>
        <translation>Korvanel logo</translation>
    </message>
    <message>
        <source>Локальная копия и прогресс будут удалены. Исходный файл останется на месте.</source>
        <translation>The local copy and progress will be deleted. The original file stays where it is.</translation>
    </message>
    <message>
        <source>Лучший результат</source>
        <translation>Best streak</translation>
    </message>
    <message>
        <source>Майнинг</source>
        <translation>Mining</translation>
    </message>
    <message>
        <source>Майнинг манги</source>
        <translation>Manga mining</translation>
    </message>
    <message>
        <source>Манга</source>
        <translation>Manga</translation>
    </message>
    <message>
        <source>Матча</source>
        <translation>Matcha</translation>
    </message>
    <message>
        <source>Музыка</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>На карточку</source>
        <translation>Per card</translation>
    </message>
    <message>
        <source>На сегодня очередь выполнена.</source>
        <translation>Today's queue is done.</translation>
    </message>
    <message>
        <source>Над кандзи</source>
        <translation>Above kanji</translation>
    </message>
    <message>
        <source>Над кандзи, слева</source>
        <translation>Above kanji, on the left</translation>
    </message>
    <message>
        <source>Нажмите обновить, чтобы проверить очередь на Korvanel.</source>
        <translation>Press refresh to check the queue on Korvanel.</translation>
    </message>
    <message>
        <source>Нажмите подсвеченное слово или выделите реплику мышью. Текст можно исправить перед поиском.</source>
        <translation>Click a highlighted word or select a speech bubble with the mouse. You can correct the text before searching.</translation>
    </message>
    <message>
        <source>Нажмите сочетание…</source>
        <translation>Press a shortcut…</translation>
    </message>
    <message>
        <source>Назад на 5 секунд</source>
        <translation>Back 5 seconds</translation>
    </message>
    <message>
        <source>Название колоды</source>
        <translation>Deck name</translation>
    </message>
    <message>
        <source>Название новой колоды</source>
        <translation>New deck name</translation>
    </message>
    <message>
        <source>Найдено</source>
        <translation>Found</translation>
    </message>
    <message>
        <source>Найти</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Найти слова из скопированного текста.</source>
        <translation>Find words from the copied text.</translation>
    </message>
    <message>
        <source>Например, どの, saitei или слово по-русски</source>
        <translation>For example, どの, saitei or a Russian word</translation>
    </message>
    <message>
        <source>Наследовать</source>
        <translation>Inherit</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Настройки SRS на сайте</source>
        <translation>SRS settings on the website</translation>
    </message>
    <message>
        <source>Настройки записи экрана в системе недоступны.</source>
        <translation>The system's screen recording settings are unavailable.</translation>
    </message>
    <message>
        <source>Настройки колоды</source>
        <translation>Deck settings</translation>
    </message>
    <message>
        <source>Настройки отображения чтений кандзи.</source>
        <translation>How kanji readings are displayed.</translation>
    </message>
    <message>
        <source>Настройки чтения</source>
        <translation>Reading settings</translation>
    </message>
    <message>
        <source>Начать сначала</source>
        <translation>Start over</translation>
    </message>
    <message>
        <source>Не выбрана</source>
        <translation>Not selected</translation>
    </message>
    <message>
        <source>Не знаю</source>
        <translation>Don't know</translation>
    </message>
    <message>
        <source>Не найдены</source>
        <translation>Not found</translation>
    </message>
    <message>
        <source>Не показывать</source>
        <translation>Don't show</translation>
    </message>
    <message>
        <source>Не удалось воспроизвести аудио.</source>
        <translation>Could not play the audio.</translation>
    </message>
    <message>
        <source>Не удалось добавить файл.</source>
        <translation>Could not add the file.</translation>
    </message>
    <message>
        <source>Не удалось загрузить всю очередь повторений.</source>
        <translation>Could not load the whole review queue.</translation>
    </message>
    <message>
        <source>Не удалось загрузить изображение</source>
        <translation>Could not load the image</translation>
    </message>
    <message>
        <source>Не удалось записать файл.</source>
        <translation>Could not write the file.</translation>
    </message>
    <message>
        <source>Не удалось зарегистрировать сочетание клавиш.</source>
        <translation>Could not register the key combination.</translation>
    </message>
    <message>
        <source>Не удалось импортировать конфигурацию</source>
        <translation>Could not import the settings</translation>
    </message>
    <message>
        <source>Не удалось открыть видео.</source>
        <translation>Could not open the video.</translation>
    </message>
    <message>
        <source>Не удалось открыть видеофайл: %@</source>
        <translation>Could not open the video file: %@</translation>
    </message>
    <message>
        <source>Не удалось переместить папку.</source>
        <translation>Could not move the folder.</translation>
    </message>
    <message>
        <source>Не удалось прочитать библиотеку. Существующие файлы сохранены; проверьте library.json.</source>
        <translation>Could not read the library. Existing files were kept; check library.json.</translation>
    </message>
    <message>
        <source>Не удалось прочитать изображение страницы.</source>
        <translation>Could not read the page image.</translation>
    </message>
    <message>
        <source>Не удалось прочитать субтитры: %@</source>
        <translation>Could not read the subtitles: %@</translation>
    </message>
    <message>
        <source>Не удалось прочитать файл.</source>
        <translation>Could not read the file.</translation>
    </message>
    <message>
        <source>Не удалось разобрать XML-файл книги.</source>
        <translation>Could not parse the book's XML file.</translation>
    </message>
    <message>
        <source>Не удалось распознать текст: </source>
        <translation>Could not recognise the text: </translation>
    </message>
    <message>
        <source>Не удалось скопировать файл.</source>
        <translation>Could not copy the file.</translation>
    </message>
    <message>
        <source>Не удалось создать папку.</source>
        <translation>Could not create the folder.</translation>
    </message>
    <message>
        <source>Не удалось сохранить конфигурацию</source>
        <translation>Could not save the settings</translation>
    </message>
    <message>
        <source>Не удалось сохранить слово с контекстом. Повторите добавление.</source>
        <translation>Could not save the word with its context. Add it again.</translation>
    </message>
    <message>
        <source>Не удалось удалить карточку.</source>
        <translation>Could not delete the card.</translation>
    </message>
    <message>
        <source>Не удалось удалить папку.</source>
        <translation>Could not delete the folder.</translation>
    </message>
    <message>
        <source>Недавно открытые</source>
        <translation>Recently opened</translation>
    </message>
    <message>
        <source>Нет активности</source>
        <translation>No activity</translation>
    </message>
    <message>
        <source>Нет данных</source>
        <translation>No data</translation>
    </message>
    <message>
        <source>Нет доступных колод</source>
        <translation>No decks available</translation>
    </message>
    <message>
        <source>Нет карточек</source>
        <translation>No cards</translation>
    </message>
    <message>
        <source>Нет перевода</source>
        <translation>No translation</translation>
    </message>
    <message>
        <source>Нет слов для выбранного фильтра.</source>
        <translation>No words for the selected filter.</translation>
    </message>
    <message>
        <source>Ничего не найдено</source>
        <translation>Nothing found</translation>
    </message>
    <message>
        <source>Ничего не найдено. Попробуйте другое название.</source>
        <translation>Nothing found. Try another title.</translation>
    </message>
    <message>
        <source>Новая</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Новая грамматика</source>
        <translation>New grammar</translation>
    </message>
    <message>
        <source>Новые слова</source>
        <translation>New words</translation>
    </message>
    <message>
        <source>Новый список</source>
        <translation>New list</translation>
    </message>
    <message>
        <source>Новых</source>
        <translation>New</translation>
    </message>
    <message>
        <source>Новых карточек в день</source>
        <translation>New cards per day</translation>
    </message>
    <message>
        <source>Новых слов в день</source>
        <translation>New words per day</translation>
    </message>
    <message>
        <source>Обложка отдельно</source>
        <translation>Cover alone</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Reload</translation>
    </message>
    <message>
        <source>Обновить данные</source>
        <translation>Refresh data</translation>
    </message>
    <message>
        <source>Обратная сторона</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Одна страница</source>
        <translation>Single page</translation>
    </message>
    <message>
        <source>Операция отменена.</source>
        <translation>Operation cancelled.</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Основные параметры запуска, сочетания клавиш и языка интерфейса.</source>
        <translation>Basic launch, shortcut and interface language settings.</translation>
    </message>
    <message>
        <source>Остальные</source>
        <translation>Others</translation>
    </message>
    <message>
        <source>Останавливать видео при наведении на субтитры</source>
        <translation>Pause the video when hovering over subtitles</translation>
    </message>
    <message>
        <source>Откройте видеофайл, чтобы начать просмотр</source>
        <translation>Open a video file to start watching</translation>
    </message>
    <message>
        <source>Открываю книгу…</source>
        <translation>Opening the book…</translation>
    </message>
    <message>
        <source>Открываю мангу…</source>
        <translation>Opening manga…</translation>
    </message>
    <message>
        <source>Открыть %@</source>
        <translation>Open %@</translation>
    </message>
    <message>
        <source>Открыть видео</source>
        <translation>Open video</translation>
    </message>
    <message>
        <source>Открыть настройки профиля на сайте</source>
        <translation>Open profile settings on the website</translation>
    </message>
    <message>
        <source>Отложить до завтра</source>
        <translation>Bury until tomorrow</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отменить последнюю оценку</source>
        <translation>Undo last grade</translation>
    </message>
    <message>
        <source>Отпустите SRT или VTT</source>
        <translation>Drop the SRT or VTT file</translation>
    </message>
    <message>
        <source>Отпустите видеофайл</source>
        <translation>Drop the video file</translation>
    </message>
    <message>
        <source>Оформление</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Оценка сохранена.</source>
        <translation>Grade saved.</translation>
    </message>
    <message>
        <source>Очередь ждёт — самое время позаниматься.</source>
        <translation>Your queue is waiting — a good time to study.</translation>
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
        <source>Падение после моры</source>
        <translation>Pitch drops after mora</translation>
    </message>
    <message>
        <source>Параметры отображения субтитров и запуска видео.</source>
        <translation>Subtitle display and video start settings.</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Пауза в конце реплики</source>
        <translation>Pause at the end of each line</translation>
    </message>
    <message>
        <source>Перевести реплику</source>
        <translation>Translate line</translation>
    </message>
    <message>
        <source>Перевод</source>
        <translation>Translation</translation>
    </message>
    <message>
        <source>Перевод примера</source>
        <translation>Example translation</translation>
    </message>
    <message>
        <source>Перевод реплики</source>
        <translation>Line translation</translation>
    </message>
    <message>
        <source>Перенести</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>Перенести в</source>
        <translation>Move to</translation>
    </message>
    <message>
        <source>Перенести и удалить</source>
        <translation>Move and delete</translation>
    </message>
    <message>
        <source>Перенести карточки</source>
        <translation>Move cards</translation>
    </message>
    <message>
        <source>Перетащите субтитры в нужное место</source>
        <translation>Drag the subtitles where you want them</translation>
    </message>
    <message>
        <source>Переучивание</source>
        <translation>Relearning</translation>
    </message>
    <message>
        <source>План на сегодня</source>
        <translation>Today's plan</translation>
    </message>
    <message>
        <source>По названию</source>
        <translation>By title</translation>
    </message>
    <message>
        <source>По умолчанию</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>По ширине</source>
        <translation>Fit width</translation>
    </message>
    <message>
        <source>Повторение</source>
        <translation>Review</translation>
    </message>
    <message>
        <source>Повторений в день</source>
        <translation>Reviews per day</translation>
    </message>
    <message>
        <source>Повторений пока нет</source>
        <translation>No reviews yet</translation>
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
        <source>Повторить</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Повторить загрузку</source>
        <translation>Retry loading</translation>
    </message>
    <message>
        <source>Повторить отправку оценки</source>
        <translation>Resend grade</translation>
    </message>
    <message>
        <source>Повторить реплику</source>
        <translation>Replay line</translation>
    </message>
    <message>
        <source>Погружение</source>
        <translation>Immersion</translation>
    </message>
    <message>
        <source>Подходящая грамматика не найдена.</source>
        <translation>No matching grammar found.</translation>
    </message>
    <message>
        <source>Позже</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Поиск в библиотеке</source>
        <translation>Search the library</translation>
    </message>
    <message>
        <source>Поиск в колоде</source>
        <translation>Search the deck</translation>
    </message>
    <message>
        <source>Показать ответ</source>
        <translation>Show answer</translation>
    </message>
    <message>
        <source>Показать токен</source>
        <translation>Show Token</translation>
    </message>
    <message>
        <source>Показывать чтения</source>
        <translation>Show readings</translation>
    </message>
    <message>
        <source>Полный экран</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>Пользовательский</source>
        <translation>Custom</translation>
    </message>
    <message>
        <source>Пользовательский цвет</source>
        <translation>Custom color</translation>
    </message>
    <message>
        <source>Попробуйте ещё раз</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Последняя оценка отменена.</source>
        <translation>The last grade was undone.</translation>
    </message>
    <message>
        <source>Практика</source>
        <translation>Practice</translation>
    </message>
    <message>
        <source>Предыдущая реплика</source>
        <translation>Previous line</translation>
    </message>
    <message>
        <source>Предыдущая страница</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>При переносе карточки и их прогресс SRS сохранятся. После переноса исходная колода будет удалена.</source>
        <translation>Moving keeps the cards and their SRS progress. After the move the original deck will be deleted.</translation>
    </message>
    <message>
        <source>Привет, %@!</source>
        <translation>Hi, %@!</translation>
    </message>
    <message>
        <source>Приложение</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>Пример</source>
        <translation>Example</translation>
    </message>
    <message>
        <source>Пример на японском</source>
        <translation>Japanese example</translation>
    </message>
    <message>
        <source>Примеры</source>
        <translation>Examples</translation>
    </message>
    <message>
        <source>Приостановить повторения</source>
        <translation>Suspend reviews</translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Проверьте подключение в разделе «Настройки».</source>
        <translation>Check the connection in Settings.</translation>
    </message>
    <message>
        <source>Прогресс</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>Проигрывать видео сразу после загрузки</source>
        <translation>Play videos as soon as they load</translation>
    </message>
    <message>
        <source>Произношение слов</source>
        <translation>Word pronunciation</translation>
    </message>
    <message>
        <source>Пропускать тишину</source>
        <translation>Skip silence</translation>
    </message>
    <message>
        <source>Пропущены</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>Прослушать произношение</source>
        <translation>Listen to the pronunciation</translation>
    </message>
    <message>
        <source>Профиль</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Развернуть</source>
        <translation>Expand</translation>
    </message>
    <message>
        <source>Разворот</source>
        <translation>Spread</translation>
    </message>
    <message>
        <source>Разворот справа налево</source>
        <translation>Right-to-left spreads</translation>
    </message>
    <message>
        <source>Разделы</source>
        <translation>Sections</translation>
    </message>
    <message>
        <source>Размер субтитров на видео</source>
        <translation>Video subtitle size</translation>
    </message>
    <message>
        <source>Разрешения</source>
        <translation>Permissions</translation>
    </message>
    <message>
        <source>Распознано слов: %lld</source>
        <translation>Recognized words: %lld</translation>
    </message>
    <message>
        <source>Распознать слова на странице. Для реплики выделите область мышью.</source>
        <translation>Recognise the words on the page. For a speech bubble, select the area with the mouse.</translation>
    </message>
    <message>
        <source>Редактировать</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Редактировать карточку</source>
        <translation>Edit card</translation>
    </message>
    <message>
        <source>Режим можно в любой момент включить или выключить в настройках. При выключении вернутся прежние язык и фуригана.</source>
        <translation>You can turn the mode on or off in the settings at any time. Turning it off brings back your previous language and furigana.</translation>
    </message>
    <message>
        <source>Режим можно включить на любом уровне. При выключении вернутся прежние язык интерфейса и отображение фуриганы.</source>
        <translation>You can turn this mode on at any level. Turning it off restores your previous interface language and furigana display.</translation>
    </message>
    <message>
        <source>Режим погружения</source>
        <translation>Immersion Mode</translation>
    </message>
    <message>
        <source>Режим чтения</source>
        <translation>Reading mode</translation>
    </message>
    <message>
        <source>Результат готов.</source>
        <translation>Result ready.</translation>
    </message>
    <message>
        <source>Результаты поиска</source>
        <translation>Search results</translation>
    </message>
    <message>
        <source>Ровный тон</source>
        <translation>Flat pitch</translation>
    </message>
    <message>
        <source>Сакура</source>
        <translation>Sakura</translation>
    </message>
    <message>
        <source>Сбросить масштаб</source>
        <translation>Reset zoom</translation>
    </message>
    <message>
        <source>Светлая</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Сегодня</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>Серия</source>
        <translation>Streak</translation>
    </message>
    <message>
        <source>Системная</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Сканирование отменено.</source>
        <translation>Scan cancelled.</translation>
    </message>
    <message>
        <source>Скрыть видео-пример</source>
        <translation>Hide video example</translation>
    </message>
    <message>
        <source>Скрыть субтитры</source>
        <translation>Hide subtitles</translation>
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
        <source>Следующая реплика</source>
        <translation>Next line</translation>
    </message>
    <message>
        <source>Следующая страница</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>Следующий показ</source>
        <translation>Next review</translation>
    </message>
    <message>
        <source>Следующий пример</source>
        <translation>Next example</translation>
    </message>
    <message>
        <source>Слишком длинные</source>
        <translation>Too long</translation>
    </message>
    <message>
        <source>Слова</source>
        <translation>Words</translation>
    </message>
    <message>
        <source>Слова — по одному на строку</source>
        <translation>Words — one per line</translation>
    </message>
    <message>
        <source>Словарь</source>
        <translation>Dictionary</translation>
    </message>
    <message>
        <source>Слово не найдено. Проверьте распознанный текст.</source>
        <translation>Word not found. Check the recognised text.</translation>
    </message>
    <message>
        <source>Сначала перенесите или удалите вложенные колоды.</source>
        <translation>Move or delete the nested decks first.</translation>
    </message>
    <message>
        <source>Совет: выделите текст в любом приложении и нажмите %@ для быстрого поиска.</source>
        <translation>Tip: select text in any app and press %@ for a quick lookup.</translation>
    </message>
    <message>
        <source>Создайте колоду в разделе «Колоды», затем добавьте слово.</source>
        <translation>Create a deck in the Decks section, then add the word.</translation>
    </message>
    <message>
        <source>Сортировка</source>
        <translation>Sorting</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Статистика ещё не загружена</source>
        <translation>Statistics not loaded yet</translation>
    </message>
    <message>
        <source>Статистика за период</source>
        <translation>Statistics for the period</translation>
    </message>
    <message>
        <source>Статистика обновлена.</source>
        <translation>Statistics updated.</translation>
    </message>
    <message>
        <source>Страница</source>
        <translation>Page</translation>
    </message>
    <message>
        <source>Страница %lld</source>
        <translation>Page %lld</translation>
    </message>
    <message>
        <source>Страница %lld из %lld</source>
        <translation>Page %lld of %lld</translation>
    </message>
    <message>
        <source>Страница в архиве слишком велика или повреждена.</source>
        <translation>A page in the archive is too large or damaged.</translation>
    </message>
    <message>
        <source>Страница манги</source>
        <translation>Manga page</translation>
    </message>
    <message>
        <source>Структура</source>
        <translation>Structure</translation>
    </message>
    <message>
        <source>Субтитры</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>Считываю текст…</source>
        <translation>Reading text…</translation>
    </message>
    <message>
        <source>Таймкоды реплик</source>
        <translation>Line timecodes</translation>
    </message>
    <message>
        <source>Танабата</source>
        <translation>Tanabata</translation>
    </message>
    <message>
        <source>Теги</source>
        <translation>Tags</translation>
    </message>
    <message>
        <source>Текст</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Текст для поиска</source>
        <translation>Text to search</translation>
    </message>
    <message>
        <source>Текст не распознан. Выделите реплику крупнее или введите текст вручную.</source>
        <translation>No text recognised. Select the speech bubble larger or type the text by hand.</translation>
    </message>
    <message>
        <source>Тема и цвет интерфейса применяются сразу и сохраняются между запусками.</source>
        <translation>The theme and color apply at once and are kept between launches.</translation>
    </message>
    <message>
        <source>Тема интерфейса</source>
        <translation>Interface theme</translation>
    </message>
    <message>
        <source>Темп сегодня</source>
        <translation>Today's pace</translation>
    </message>
    <message>
        <source>Токен подключает приложение к вашему аккаунту Korvanel. После ввода, изменения или удаления он сохраняется автоматически, а данные обновляются.</source>
        <translation>The token connects the app to your Korvanel account. When you enter, change or delete it, it is saved automatically and your data is refreshed.</translation>
    </message>
    <message>
        <source>Токен сохранён.</source>
        <translation>Token saved.</translation>
    </message>
    <message>
        <source>Только кана</source>
        <translation>Kana only</translation>
    </message>
    <message>
        <source>Только частотные</source>
        <translation>Frequent words only</translation>
    </message>
    <message>
        <source>Точные совпадения</source>
        <translation>Exact matches</translation>
    </message>
    <message>
        <source>Тёмная</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Увеличить</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Удалить из библиотеки</source>
        <translation>Remove from library</translation>
    </message>
    <message>
        <source>Удалить из библиотеки?</source>
        <translation>Remove from library?</translation>
    </message>
    <message>
        <source>Удалить колоду</source>
        <translation>Delete deck</translation>
    </message>
    <message>
        <source>Удалить колоду?</source>
        <translation>Delete deck?</translation>
    </message>
    <message>
        <source>Удалить обложку</source>
        <translation>Remove cover</translation>
    </message>
    <message>
        <source>Удалить слово из колоды</source>
        <translation>Delete the word from the deck</translation>
    </message>
    <message>
        <source>Удалить слово из колоды?</source>
        <translation>Delete the word from the deck?</translation>
    </message>
    <message>
        <source>Удаляю колоду…</source>
        <translation>Deleting deck…</translation>
    </message>
    <message>
        <source>Удержание</source>
        <translation>Retention</translation>
    </message>
    <message>
        <source>Удержание — доля ответов без «Снова». %@</source>
        <translation>Retention is the share of answers without “Again”. %@</translation>
    </message>
    <message>
        <source>Уже в колоде</source>
        <translation>Already in the deck</translation>
    </message>
    <message>
        <source>Уже в колоде: %lld</source>
        <translation>Already in deck: %lld</translation>
    </message>
    <message>
        <source>Уменьшить</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Уровень</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Участник Korvanel</source>
        <translation>Korvanel member</translation>
    </message>
    <message>
        <source>Файл не является ZIP-архивом или повреждён.</source>
        <translation>The file is not a ZIP archive or is damaged.</translation>
    </message>
    <message>
        <source>Форма</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Хирагана</source>
        <translation>Hiragana</translation>
    </message>
    <message>
        <source>Цвет системы</source>
        <translation>System color</translation>
    </message>
    <message>
        <source>Цвет субтитров на видео</source>
        <translation>Video subtitle color</translation>
    </message>
    <message>
        <source>Цветовая палитра</source>
        <translation>Color palette</translation>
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
        <source>Часть речи</source>
        <translation>Part of speech</translation>
    </message>
    <message>
        <source>Чтение</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>Экспортировать настройки</source>
        <translation>Export settings</translation>
    </message>
    <message>
        <source>Экспортируются интерфейс, поиск, фуригана, Auto OCR, субтитры, горячая клавиша, виды и обложки колод.</source>
        <translation>Exports the interface, search, furigana, Auto OCR, subtitles, hotkey, deck views and deck covers.</translation>
    </message>
    <message>
        <source>Это слово уже есть в этой колоде</source>
        <translation>This word is already in this deck</translation>
    </message>
    <message>
        <source>Этот видеофайл не поддерживается системой.</source>
        <translation>This video file is not supported by the system.</translation>
    </message>
    <message>
        <source>Этот формат файла не поддерживается.</source>
        <translation>This file format is not supported.</translation>
    </message>
    <message>
        <source>Эту колоду нельзя удалить.</source>
        <translation>This deck cannot be deleted.</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Язык интерфейса</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>Японский интерфейс без фуриганы</source>
        <translation>Japanese interface without furigana</translation>
    </message>
    <message>
        <source>Японско-русский словарь</source>
        <translation>Japanese–Russian dictionary</translation>
    </message>
    <message>
        <source>в файле нет дорожек для воспроизведения</source>
        <translation>the file has no tracks to play</translation>
    </message>
    <message>
        <source>вежл.</source>
        <translation>polite</translation>
    </message>
    <message>
        <source>вспом. прил.</source>
        <translation>aux. adj.</translation>
    </message>
    <message>
        <source>гл.</source>
        <translation>v.</translation>
    </message>
    <message>
        <source>дней</source>
        <translation>days</translation>
    </message>
    <message>
        <source>к повторению</source>
        <translation>to review</translation>
    </message>
    <message>
        <source>карточек</source>
        <translation>cards</translation>
    </message>
    <message>
        <source>лингв.</source>
        <translation>ling.</translation>
    </message>
    <message>
        <source>междометие</source>
        <translation>interjection</translation>
    </message>
    <message>
        <source>местоимение</source>
        <translation>pronoun</translation>
    </message>
    <message>
        <source>нареч.</source>
        <translation>adv.</translation>
    </message>
    <message>
        <source>нареч. с と</source>
        <translation>adv. with と</translation>
    </message>
    <message>
        <source>не удалось включить вывод звука</source>
        <translation>the audio output could not be started</translation>
    </message>
    <message>
        <source>не удалось включить вывод изображения</source>
        <translation>the video output could not be started</translation>
    </message>
    <message>
        <source>не хватило памяти</source>
        <translation>there was not enough memory</translation>
    </message>
    <message>
        <source>неизвестная ошибка проигрывателя</source>
        <translation>an unknown player error</translation>
    </message>
    <message>
        <source>новых</source>
        <translation>new</translation>
    </message>
    <message>
        <source>повторений</source>
        <translation>reviews</translation>
    </message>
    <message>
        <source>почтительное</source>
        <translation>honorific</translation>
    </message>
    <message>
        <source>префикс</source>
        <translation>prefix</translation>
    </message>
    <message>
        <source>прил.</source>
        <translation>adj.</translation>
    </message>
    <message>
        <source>прил. taru</source>
        <translation>taru adj.</translation>
    </message>
    <message>
        <source>прил. перед сущ.</source>
        <translation>pre-noun adj.</translation>
    </message>
    <message>
        <source>приор. форма</source>
        <translation>priority form</translation>
    </message>
    <message>
        <source>разг.</source>
        <translation>colloq.</translation>
    </message>
    <message>
        <source>редк.</source>
        <translation>rare</translation>
    </message>
    <message>
        <source>редк. форма</source>
        <translation>rare form</translation>
    </message>
    <message>
        <source>связка</source>
        <translation>copula</translation>
    </message>
    <message>
        <source>сегодня</source>
        <translation>today</translation>
    </message>
    <message>
        <source>скромн.</source>
        <translation>humble</translation>
    </message>
    <message>
        <source>сленг</source>
        <translation>slang</translation>
    </message>
    <message>
        <source>сокр.</source>
        <translation>abbr.</translation>
    </message>
    <message>
        <source>союз</source>
        <translation>conj.</translation>
    </message>
    <message>
        <source>суффикс</source>
        <translation>suffix</translation>
    </message>
    <message>
        <source>сущ.</source>
        <translation>n.</translation>
    </message>
    <message>
        <source>сущ. времени</source>
        <translation>temporal n.</translation>
    </message>
    <message>
        <source>сущ. нареч.</source>
        <translation>adverbial n.</translation>
    </message>
    <message>
        <source>сущ. с の</source>
        <translation>n. with の</translation>
    </message>
    <message>
        <source>сущ. собств.</source>
        <translation>proper n.</translation>
    </message>
    <message>
        <source>сущ.-преф.</source>
        <translation>n. prefix</translation>
    </message>
    <message>
        <source>сущ.-суф.</source>
        <translation>n. suffix</translation>
    </message>
    <message>
        <source>сч. слово</source>
        <translation>counter</translation>
    </message>
    <message>
        <source>уничиж.</source>
        <translation>derog.</translation>
    </message>
    <message>
        <source>устар.</source>
        <translation>archaic</translation>
    </message>
    <message>
        <source>файл не удалось прочитать</source>
        <translation>the file could not be read</translation>
    </message>
    <message>
        <source>формат файла не поддерживается</source>
        <translation>the file format is not supported</translation>
    </message>
    <message>
        <source>формат файла не распознан</source>
        <translation>the file format was not recognised</translation>
    </message>
    <message>
        <source>частица</source>
        <translation>particle</translation>
    </message>
    <message>
        <source>числ.</source>
        <translation>num.</translation>
    </message>
</context>
</TS>
