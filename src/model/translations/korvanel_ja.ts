<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="ru">
<context>
    <name>Localizable</name>
    <message>
        <source>API-токен</source>
        <translation>APIトークン</translation>
    </message>
    <message>
        <source>OCR экрана</source>
        <translation>画面OCR</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>クリップボード</translation>
    </message>
    <message>
        <source>В словаре ничего не найдено.</source>
        <translation>辞書に見つかりませんでした。</translation>
    </message>
    <message>
        <source>Ваш целевой уровень — %@. Попробуйте японский интерфейс без фуриганы, чтобы больше опираться на чтение.</source>
        <translation>目標レベルは%@です。ふりがななしの日本語インターフェースで、もっと読む力に頼ってみましょう。</translation>
    </message>
    <message>
        <source>Введите японское слово или фразу.</source>
        <translation>日本語の単語かフレーズを入力してください。</translation>
    </message>
    <message>
        <source>Ввод вручную</source>
        <translation>手入力</translation>
    </message>
    <message>
        <source>Верно</source>
        <translation>正解です</translation>
    </message>
    <message>
        <source>Видео</source>
        <translation>動画</translation>
    </message>
    <message>
        <source>Включено</source>
        <translation>オン</translation>
    </message>
    <message>
        <source>Включить режим погружения</source>
        <translation>イマージョンモードをオンにする</translation>
    </message>
    <message>
        <source>Войти</source>
        <translation>ログイン</translation>
    </message>
    <message>
        <source>Все слова</source>
        <translation>すべての単語</translation>
    </message>
    <message>
        <source>Все уровни</source>
        <translation>すべてのレベル</translation>
    </message>
    <message>
        <source>Входим…</source>
        <translation>ログイン中…</translation>
    </message>
    <message>
        <source>Выберите другую колоду для переноса.</source>
        <translation>カードの移動先には別のデッキを選んでください。</translation>
    </message>
    <message>
        <source>Выберите реплику до 400 символов.</source>
        <translation>400文字までのセリフを選んでください。</translation>
    </message>
    <message>
        <source>Выделение</source>
        <translation>選択テキスト</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>Готово.</source>
        <translation>準備完了。</translation>
    </message>
    <message>
        <source>Данные синхронизированы.</source>
        <translation>データを同期しました。</translation>
    </message>
    <message>
        <source>Дашборд</source>
        <translation>ダッシュボード</translation>
    </message>
    <message>
        <source>Добро пожаловать в Korvanel</source>
        <translation>Korvanel へようこそ</translation>
    </message>
    <message>
        <source>Дождитесь завершения текущей операции.</source>
        <translation>現在の処理が終わるまでお待ちください。</translation>
    </message>
    <message>
        <source>Зарегистрироваться</source>
        <translation>新規登録</translation>
    </message>
    <message>
        <source>Ищу</source>
        <translation>検索中</translation>
    </message>
    <message>
        <source>Карточка</source>
        <translation>カード</translation>
    </message>
    <message>
        <source>Карточки готовы к повторению.</source>
        <translation>カードの復習準備ができました。</translation>
    </message>
    <message>
        <source>Книги</source>
        <translation>本</translation>
    </message>
    <message>
        <source>Колода по умолчанию обновлена.</source>
        <translation>デフォルトのデッキを更新しました。</translation>
    </message>
    <message>
        <source>Колоды</source>
        <translation>デッキ</translation>
    </message>
    <message>
        <source>Колоды обновлены.</source>
        <translation>デッキを更新しました。</translation>
    </message>
    <message>
        <source>Логотип Korvanel</source>
        <translation>Korvanel のロゴ</translation>
    </message>
    <message>
        <source>Манга</source>
        <translation>マンガ</translation>
    </message>
    <message>
        <source>Найдено</source>
        <translation>見つかった件数</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>Не удалось воспроизвести аудио.</source>
        <translation>音声を再生できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось загрузить всю очередь повторений.</source>
        <translation>復習キューをすべて読み込めませんでした。</translation>
    </message>
    <message>
        <source>Операция отменена.</source>
        <translation>操作はキャンセルされました。</translation>
    </message>
    <message>
        <source>Очередь повторений пуста.</source>
        <translation>復習キューは空です。</translation>
    </message>
    <message>
        <source>Очистить поиск</source>
        <translation>検索をクリア</translation>
    </message>
    <message>
        <source>Повторения</source>
        <translation>復習</translation>
    </message>
    <message>
        <source>Повторите отправку оценки перед обновлением очереди.</source>
        <translation>キューを更新する前に評価を再送信してください。</translation>
    </message>
    <message>
        <source>Позже</source>
        <translation>後で</translation>
    </message>
    <message>
        <source>Показать токен</source>
        <translation>トークンを表示</translation>
    </message>
    <message>
        <source>Попробуйте ещё раз</source>
        <translation>もう一度お試しください</translation>
    </message>
    <message>
        <source>Режим можно в любой момент включить или выключить в настройках. При выключении вернутся прежние язык и фуригана.</source>
        <translation>このモードは設定でいつでもオン・オフできます。オフにすると、以前の言語とふりがなに戻ります。</translation>
    </message>
    <message>
        <source>Режим погружения</source>
        <translation>イマージョンモード</translation>
    </message>
    <message>
        <source>Результат готов.</source>
        <translation>結果が出ました。</translation>
    </message>
    <message>
        <source>Скрыть токен</source>
        <translation>トークンを隠す</translation>
    </message>
    <message>
        <source>Скрыть частотные</source>
        <translation>頻出語を隠す</translation>
    </message>
    <message>
        <source>Словарь</source>
        <translation>辞書</translation>
    </message>
    <message>
        <source>Статистика обновлена.</source>
        <translation>統計を更新しました。</translation>
    </message>
    <message>
        <source>Токен сохранён.</source>
        <translation>トークンを保存しました。</translation>
    </message>
    <message>
        <source>Только частотные</source>
        <translation>頻出語のみ</translation>
    </message>
    <message>
        <source>Участник Korvanel</source>
        <translation>Korvanel ユーザー</translation>
    </message>
    <message>
        <source>Частое</source>
        <translation>頻出</translation>
    </message>
    <message>
        <source>Частотность</source>
        <translation>頻出度</translation>
    </message>
    <message>
        <source>Частотные сначала</source>
        <translation>頻出語を先に</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>言語</translation>
    </message>
</context>
</TS>
