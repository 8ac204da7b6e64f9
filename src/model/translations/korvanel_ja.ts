<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="ru">
<context>
    <name>Localizable</name>
    <message>
        <source>%lld мин</source>
        <translation>%lld 分</translation>
    </message>
    <message>
        <source>%lld с</source>
        <translation>%lld 秒</translation>
    </message>
    <message>
        <source>API-токен</source>
        <translation>APIトークン</translation>
    </message>
    <message>
        <source>OCR экрана</source>
        <translation>画面OCR</translation>
    </message>
    <message>
        <source>Активность</source>
        <translation>アクティビティ</translation>
    </message>
    <message>
        <source>Буфер обмена</source>
        <translation>クリップボード</translation>
    </message>
    <message>
        <source>В колоду по умолчанию</source>
        <translation>既定のデッキへ</translation>
    </message>
    <message>
        <source>В повторения</source>
        <translation>復習に追加</translation>
    </message>
    <message>
        <source>В словаре ничего не найдено.</source>
        <translation>辞書に見つかりませんでした。</translation>
    </message>
    <message>
        <source>Ваш ответ</source>
        <translation>あなたの答え</translation>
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
        <source>Время</source>
        <translation>時間</translation>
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
        <source>Всего карточек</source>
        <translation>カード総数</translation>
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
        <source>Выделить всё</source>
        <translation>すべてを選択</translation>
    </message>
    <message>
        <source>Выключено</source>
        <translation>オフ</translation>
    </message>
    <message>
        <source>Горячая клавиша обновлена.</source>
        <translation>ホットキーを更新しました。</translation>
    </message>
    <message>
        <source>Готово.</source>
        <translation>準備完了。</translation>
    </message>
    <message>
        <source>Грамматика</source>
        <translation>文法</translation>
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
        <source>Добавить в колоду</source>
        <translation>デッキに追加</translation>
    </message>
    <message>
        <source>Добавить в колоду по умолчанию</source>
        <translation>既定のデッキに追加</translation>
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
        <source>Другие совпадения</source>
        <translation>その他の候補</translation>
    </message>
    <message>
        <source>За 30 дней: %@</source>
        <translation>30日間: %@</translation>
    </message>
    <message>
        <source>За 7 дней: %@</source>
        <translation>7日間: %@</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Зарегистрироваться</source>
        <translation>新規登録</translation>
    </message>
    <message>
        <source>Значения и примеры</source>
        <translation>意味と例文</translation>
    </message>
    <message>
        <source>Изучено</source>
        <translation>習得済み</translation>
    </message>
    <message>
        <source>Изучено грамматических пунктов</source>
        <translation>習得した文法項目</translation>
    </message>
    <message>
        <source>Изучено слов</source>
        <translation>習得した単語</translation>
    </message>
    <message>
        <source>Ищу</source>
        <translation>検索中</translation>
    </message>
    <message>
        <source>К повторению</source>
        <translation>復習待ち</translation>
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
        <source>Конфигурация импортирована</source>
        <translation>設定を読み込みました</translation>
    </message>
    <message>
        <source>Конфигурация экспортирована</source>
        <translation>設定を書き出しました</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>コピー</translation>
    </message>
    <message>
        <source>Логотип Korvanel</source>
        <translation>Korvanel のロゴ</translation>
    </message>
    <message>
        <source>Лучший результат</source>
        <translation>最高記録</translation>
    </message>
    <message>
        <source>Манга</source>
        <translation>マンガ</translation>
    </message>
    <message>
        <source>Музыка</source>
        <translation>音楽</translation>
    </message>
    <message>
        <source>На карточку</source>
        <translation>カードあたり</translation>
    </message>
    <message>
        <source>На сегодня очередь выполнена.</source>
        <translation>今日のキューは完了しました。</translation>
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
        <source>Настройки записи экрана в системе недоступны.</source>
        <translation>システムの画面収録設定は利用できません。</translation>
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
        <source>Не удалось зарегистрировать сочетание клавиш.</source>
        <translation>キーの組み合わせを登録できませんでした。</translation>
    </message>
    <message>
        <source>Не удалось импортировать конфигурацию</source>
        <translation>設定を読み込めませんでした</translation>
    </message>
    <message>
        <source>Не удалось сохранить конфигурацию</source>
        <translation>設定を保存できませんでした</translation>
    </message>
    <message>
        <source>Нет активности</source>
        <translation>アクティビティなし</translation>
    </message>
    <message>
        <source>Нет данных</source>
        <translation>データなし</translation>
    </message>
    <message>
        <source>Нет карточек</source>
        <translation>カードなし</translation>
    </message>
    <message>
        <source>Нет перевода</source>
        <translation>訳なし</translation>
    </message>
    <message>
        <source>Нет слов для выбранного фильтра.</source>
        <translation>選択したフィルターに該当する単語はありません。</translation>
    </message>
    <message>
        <source>Новая грамматика</source>
        <translation>新しい文法</translation>
    </message>
    <message>
        <source>Новые слова</source>
        <translation>新しい単語</translation>
    </message>
    <message>
        <source>Новых</source>
        <translation>新規</translation>
    </message>
    <message>
        <source>Операция отменена.</source>
        <translation>操作はキャンセルされました。</translation>
    </message>
    <message>
        <source>Открыть %@</source>
        <translation>%@を開く</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Очередь ждёт — самое время позаниматься.</source>
        <translation>キューが待っています。今が学習のチャンスです。</translation>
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
        <source>Падение после моры</source>
        <translation>下がり目</translation>
    </message>
    <message>
        <source>Перевести реплику</source>
        <translation>セリフを翻訳</translation>
    </message>
    <message>
        <source>Перевод реплики</source>
        <translation>セリフの翻訳</translation>
    </message>
    <message>
        <source>План на сегодня</source>
        <translation>今日のプラン</translation>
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
        <source>Повторить</source>
        <translation>再試行</translation>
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
        <source>Практика</source>
        <translation>練習</translation>
    </message>
    <message>
        <source>Привет, %@!</source>
        <translation>こんにちは、%@！</translation>
    </message>
    <message>
        <source>Примеры</source>
        <translation>例文</translation>
    </message>
    <message>
        <source>Проверить</source>
        <translation>確認</translation>
    </message>
    <message>
        <source>Проверьте подключение в разделе «Настройки».</source>
        <translation>「設定」で接続を確認してください。</translation>
    </message>
    <message>
        <source>Прослушать произношение</source>
        <translation>発音を聞く</translation>
    </message>
    <message>
        <source>Профиль</source>
        <translation>プロフィール</translation>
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
        <source>Ровный тон</source>
        <translation>平板型</translation>
    </message>
    <message>
        <source>Сегодня</source>
        <translation>今日</translation>
    </message>
    <message>
        <source>Серия</source>
        <translation>連続記録</translation>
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
        <source>Следующий пример</source>
        <translation>次の例</translation>
    </message>
    <message>
        <source>Слова</source>
        <translation>単語</translation>
    </message>
    <message>
        <source>Словарь</source>
        <translation>辞書</translation>
    </message>
    <message>
        <source>Статистика ещё не загружена</source>
        <translation>統計はまだ読み込まれていません</translation>
    </message>
    <message>
        <source>Статистика за период</source>
        <translation>期間の統計</translation>
    </message>
    <message>
        <source>Статистика обновлена.</source>
        <translation>統計を更新しました。</translation>
    </message>
    <message>
        <source>Структура</source>
        <translation>構造</translation>
    </message>
    <message>
        <source>Темп сегодня</source>
        <translation>今日のペース</translation>
    </message>
    <message>
        <source>Токен сохранён.</source>
        <translation>トークンを保存しました。</translation>
    </message>
    <message>
        <source>Только кана</source>
        <translation>かなのみ</translation>
    </message>
    <message>
        <source>Только частотные</source>
        <translation>頻出語のみ</translation>
    </message>
    <message>
        <source>Удержание</source>
        <translation>定着率</translation>
    </message>
    <message>
        <source>Удержание — доля ответов без «Снова». %@</source>
        <translation>定着率は「もう一度」以外の回答の割合です。%@</translation>
    </message>
    <message>
        <source>Уже в колоде</source>
        <translation>デッキに追加済み</translation>
    </message>
    <message>
        <source>Участник Korvanel</source>
        <translation>Korvanel ユーザー</translation>
    </message>
    <message>
        <source>Форма</source>
        <translation>形</translation>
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
        <source>Чтение</source>
        <translation>読み</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>вежл.</source>
        <translation>丁寧語</translation>
    </message>
    <message>
        <source>вспом. прил.</source>
        <translation>補助形容詞</translation>
    </message>
    <message>
        <source>гл.</source>
        <translation>動詞</translation>
    </message>
    <message>
        <source>дней</source>
        <translation>日</translation>
    </message>
    <message>
        <source>карточек</source>
        <translation>枚</translation>
    </message>
    <message>
        <source>лингв.</source>
        <translation>言語学</translation>
    </message>
    <message>
        <source>междометие</source>
        <translation>感動詞</translation>
    </message>
    <message>
        <source>местоимение</source>
        <translation>代名詞</translation>
    </message>
    <message>
        <source>нареч.</source>
        <translation>副詞</translation>
    </message>
    <message>
        <source>нареч. с と</source>
        <translation>と副詞</translation>
    </message>
    <message>
        <source>повторений</source>
        <translation>回</translation>
    </message>
    <message>
        <source>почтительное</source>
        <translation>尊敬語</translation>
    </message>
    <message>
        <source>префикс</source>
        <translation>接頭辞</translation>
    </message>
    <message>
        <source>прил.</source>
        <translation>形容詞</translation>
    </message>
    <message>
        <source>прил. taru</source>
        <translation>タル形容詞</translation>
    </message>
    <message>
        <source>прил. перед сущ.</source>
        <translation>連体詞</translation>
    </message>
    <message>
        <source>приор. форма</source>
        <translation>優先表記</translation>
    </message>
    <message>
        <source>разг.</source>
        <translation>口語</translation>
    </message>
    <message>
        <source>редк.</source>
        <translation>まれ</translation>
    </message>
    <message>
        <source>редк. форма</source>
        <translation>まれな表記</translation>
    </message>
    <message>
        <source>связка</source>
        <translation>繋辞</translation>
    </message>
    <message>
        <source>сегодня</source>
        <translation>今日</translation>
    </message>
    <message>
        <source>скромн.</source>
        <translation>謙譲語</translation>
    </message>
    <message>
        <source>сленг</source>
        <translation>俗語</translation>
    </message>
    <message>
        <source>сокр.</source>
        <translation>略語</translation>
    </message>
    <message>
        <source>союз</source>
        <translation>接続詞</translation>
    </message>
    <message>
        <source>суффикс</source>
        <translation>接尾辞</translation>
    </message>
    <message>
        <source>сущ.</source>
        <translation>名詞</translation>
    </message>
    <message>
        <source>сущ. времени</source>
        <translation>時の名詞</translation>
    </message>
    <message>
        <source>сущ. нареч.</source>
        <translation>副詞的名詞</translation>
    </message>
    <message>
        <source>сущ. с の</source>
        <translation>の形容詞</translation>
    </message>
    <message>
        <source>сущ. собств.</source>
        <translation>固有名詞</translation>
    </message>
    <message>
        <source>сущ.-преф.</source>
        <translation>接頭名詞</translation>
    </message>
    <message>
        <source>сущ.-суф.</source>
        <translation>接尾名詞</translation>
    </message>
    <message>
        <source>сч. слово</source>
        <translation>助数詞</translation>
    </message>
    <message>
        <source>уничиж.</source>
        <translation>軽蔑語</translation>
    </message>
    <message>
        <source>устар.</source>
        <translation>古語</translation>
    </message>
    <message>
        <source>частица</source>
        <translation>助詞</translation>
    </message>
    <message>
        <source>числ.</source>
        <translation>数詞</translation>
    </message>
</context>
</TS>
