<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="ru">
<context>
    <name>Localizable</name>
    <message>
        <source>OCR экрана</source>
        <translation>画面OCR</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>クリップボード</translation>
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
        <source>Все уровни</source>
        <translation>すべてのレベル</translation>
    </message>
    <message>
        <source>Выберите другую колоду для переноса.</source>
        <translation>カードの移動先には別のデッキを選んでください。</translation>
    </message>
    <message>
        <source>Выделение</source>
        <translation>選択テキスト</translation>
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
        <source>Дождитесь завершения текущей операции.</source>
        <translation>現在の処理が終わるまでお待ちください。</translation>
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
        <source>Колода по умолчанию обновлена.</source>
        <translation>デフォルトのデッキを更新しました。</translation>
    </message>
    <message>
        <source>Колоды обновлены.</source>
        <translation>デッキを更新しました。</translation>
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
        <source>Повторите отправку оценки перед обновлением очереди.</source>
        <translation>キューを更新する前に評価を再送信してください。</translation>
    </message>
    <message>
        <source>Попробуйте ещё раз</source>
        <translation>もう一度お試しください</translation>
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
        <source>Участник Korvanel</source>
        <translation>Korvanel ユーザー</translation>
    </message>
    <message>
        <source>Частое</source>
        <translation>頻出</translation>
    </message>
</context>
</TS>
